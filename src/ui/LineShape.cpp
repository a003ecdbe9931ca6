/*
 * Strokes one stored line with a round-capped pen, and derives its bounds and hit area from that
 * same line and width.
 */
#include "ui/LineShape.h"

#include <QPainter>
#include <QPainterPathStroker>

LineShape::LineShape(const QPointF& from, const QPointF& to, const QColor& color, qreal width,
                     QGraphicsItem* parent)
    : DisplayObject(parent), m_line(from, to), m_color(color), m_width(width)
{
}

void LineShape::setLine(const QPointF& from, const QPointF& to)
{
    prepareGeometryChange();
    m_line = QLineF(from, to);
}

void LineShape::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void LineShape::setLineWidth(qreal width)
{
    prepareGeometryChange();
    m_width = width;
}

QRectF LineShape::boundingRect() const
{
    // Half the pen width covers the caps and sides, and one more unit leaves room for smoothed
    // edges: a width of 4 grows the box by 3 all round. Normalizing first matters for a line that
    // runs leftwards or upwards.
    const qreal m = m_width / 2 + 1;
    return QRectF(m_line.p1(), m_line.p2()).normalized().adjusted(-m, -m, m, m) |
           DisplayObject::boundingRect();
}

QPainterPath LineShape::shape() const
{
    QPainterPath path(m_line.p1());
    path.lineTo(m_line.p2());
    QPainterPathStroker stroker;
    // A hairline still gets a hit area one unit wide.
    stroker.setWidth(qMax<qreal>(m_width, 1));
    QPainterPath out = stroker.createStroke(path);
    const QRectF hit = DisplayObject::boundingRect();
    if (!hit.isEmpty()) {
        out.addRect(hit);
    }
    return out;
}

void LineShape::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(QPen(m_color, m_width, Qt::SolidLine, Qt::RoundCap));
    p->drawLine(m_line);
}

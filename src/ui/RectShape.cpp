/*
 * Paints a filled, optionally outlined rectangle whose size alone sets its own part of the bounds
 * and the hit area.
 */
#include "ui/RectShape.h"

#include <QPainter>

RectShape::RectShape(QGraphicsItem* parent) : DisplayObject(parent) {}

RectShape::RectShape(qreal width, qreal height, const QColor& fill, qreal radius,
                     QGraphicsItem* parent)
    : DisplayObject(parent), m_size(width, height), m_fill(fill), m_radius(radius)
{
}

void RectShape::setSize(qreal width, qreal height)
{
    prepareGeometryChange();
    m_size = QSizeF(width, height);
}

void RectShape::setFill(const QBrush& fill)
{
    m_fill = fill;
    update();
}

void RectShape::setStroke(const QColor& color, qreal width)
{
    m_strokeColor = color;
    m_strokeWidth = width;
    // The outline lies inside the rectangle, so the bounds stay as they are and a repaint is
    // enough.
    update();
}

void RectShape::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

QRectF RectShape::boundingRect() const
{
    return QRectF(QPointF(0, 0), m_size) | DisplayObject::boundingRect();
}

QPainterPath RectShape::shape() const
{
    QPainterPath path;
    // The full box is hit, including the corners that a radius leaves unpainted.
    path.addRect(boundingRect());
    return path;
}

void RectShape::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_size.isEmpty()) {
        return;
    }
    p->setRenderHint(QPainter::Antialiasing, true);
    // A pen straddles its path, so the path moves in by half its width: an outline of 4 on 100 x
    // 50 is drawn along a 96 x 46 rectangle at (2, 2).
    const qreal inset = m_strokeWidth > 0 ? m_strokeWidth / 2 : 0;
    const QRectF r = QRectF(QPointF(0, 0), m_size).adjusted(inset, inset, -inset, -inset);
    p->setPen(m_strokeWidth > 0 ? QPen(m_strokeColor, m_strokeWidth) : QPen(Qt::NoPen));
    p->setBrush(m_fill);
    if (m_radius > 0) {
        p->drawRoundedRect(r, m_radius, m_radius);
    } else {
        p->drawRect(r);
    }
}

/*
 * Paints a circle around the origin and accepts hits on it, and also on the base class's rectangle
 * where that isn't empty.
 */
#include "ui/CircleShape.h"

#include <QPainter>

CircleShape::CircleShape(qreal radius, const QColor& fill, QGraphicsItem* parent)
    : DisplayObject(parent), m_radius(radius), m_fill(fill)
{
}

void CircleShape::setRadius(qreal radius)
{
    // Needed before the radius changes, because boundingRect() depends on it; fill and outline
    // leave the bounds alone and only repaint.
    prepareGeometryChange();
    m_radius = radius;
}

void CircleShape::setFill(const QColor& fill)
{
    m_fill = fill;
    update();
}

void CircleShape::setStroke(const QColor& color, qreal width)
{
    m_strokeColor = color;
    m_strokeWidth = width;
    update();
}

QRectF CircleShape::boundingRect() const
{
    return QRectF(-m_radius, -m_radius, 2 * m_radius, 2 * m_radius) | DisplayObject::boundingRect();
}

QPainterPath CircleShape::shape() const
{
    QPainterPath path;
    path.addEllipse(QPointF(0, 0), m_radius, m_radius);
    const QRectF hit = DisplayObject::boundingRect();
    if (!hit.isEmpty()) {
        path.addRect(hit);
    }
    return path;
}

void CircleShape::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    p->setRenderHint(QPainter::Antialiasing, true);
    // A radius of 10 with an outline of 4 draws at radius 8, so the pen covers 6 to 10 and stays
    // within the bounds.
    const qreal r = m_radius - (m_strokeWidth > 0 ? m_strokeWidth / 2 : 0);
    p->setPen(m_strokeWidth > 0 ? QPen(m_strokeColor, m_strokeWidth) : QPen(Qt::NoPen));
    p->setBrush(m_fill);
    p->drawEllipse(QPointF(0, 0), r, r);
}

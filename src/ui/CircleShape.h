#pragma once

#include "ui/DisplayObject.h"

#include <QColor>

// A filled circle centred on the object's origin, with an optional outline.
class CircleShape : public DisplayObject
{
    Q_OBJECT
public:
    explicit CircleShape(qreal radius = 10, const QColor& fill = Qt::white,
                         QGraphicsItem* parent = nullptr);

    void setRadius(qreal radius);
    qreal radius() const { return m_radius; }
    void setFill(const QColor& fill);
    QColor fill() const { return m_fill; }
    // A width of 0 removes the outline; the outline lies inside the radius.
    void setStroke(const QColor& color, qreal width);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    qreal m_radius;
    QColor m_fill;
    QColor m_strokeColor;
    qreal m_strokeWidth = 0;
};

/*
 * A display object that keeps its geometry, colour and width as plain values and redraws or
 * re-measures itself when a setter changes them.
 */
#pragma once

#include "ui/DisplayObject.h"
#include "ui/Theme.h"

#include <QColor>

// A straight line between two local points, with round caps.
class LineShape : public DisplayObject
{
    Q_OBJECT
public:
    LineShape(const QPointF& from, const QPointF& to, const QColor& color = Theme::border,
              qreal width = Theme::borderWidth, QGraphicsItem* parent = nullptr);

    // The points may come in either order, since the bounds are normalized when asked for.
    void setLine(const QPointF& from, const QPointF& to);
    QLineF line() const { return m_line; }
    void setColor(const QColor& color);
    void setLineWidth(qreal width);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QLineF m_line;
    QColor m_color;
    qreal m_width;
};

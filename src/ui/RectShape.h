#pragma once

#include "ui/DisplayObject.h"
#include "ui/Theme.h"

#include <QBrush>
#include <QPen>

// A filled rectangle with rounded corners (Theme::radius by default; 0 for square ones) and an
// optional outline, drawn from (0, 0) to (width, height). A transparent fill still takes
// presses, which is how invisible hit areas and the veil under dialogs are made.
class RectShape : public DisplayObject
{
    Q_OBJECT
public:
    explicit RectShape(QGraphicsItem* parent = nullptr);
    RectShape(qreal width, qreal height, const QColor& fill, qreal radius = Theme::radius,
              QGraphicsItem* parent = nullptr);

    void setSize(qreal width, qreal height);
    QSizeF size() const { return m_size; }
    void setFill(const QBrush& fill);
    QBrush fill() const { return m_fill; }
    // A width of 0 removes the outline. The outline is drawn inside the rectangle.
    void setStroke(const QColor& color, qreal width = Theme::borderWidth);
    void setRadius(qreal radius);
    qreal radius() const { return m_radius; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QSizeF m_size;
    QBrush m_fill = Qt::NoBrush;
    QColor m_strokeColor;
    qreal m_strokeWidth = 0;
    qreal m_radius = Theme::radius;
};

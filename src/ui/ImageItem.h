#pragma once

#include "ui/DisplayObject.h"

#include <QImage>

// A picture drawn into a box from (0, 0): at its own size, or stretched to setSize().
// Smoothing chooses filtered or nearest-pixel scaling.
class ImageItem : public DisplayObject
{
    Q_OBJECT
public:
    explicit ImageItem(QGraphicsItem* parent = nullptr);
    explicit ImageItem(const QImage& image, QGraphicsItem* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }
    // An empty size goes back to the picture's own size (in device-independent pixels).
    void setSize(const QSizeF& size);
    QSizeF size() const;
    void setSmoothing(bool on);
    bool smoothing() const { return m_smooth; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QImage m_image;
    QSizeF m_size;
    bool m_smooth = true;
};

/*
 * Draws one image into a box at the origin, with size() as the single source for both the bounds
 * and the drawing.
 */
#include "ui/ImageItem.h"

#include <QPainter>

ImageItem::ImageItem(QGraphicsItem* parent) : DisplayObject(parent) {}

ImageItem::ImageItem(const QImage& image, QGraphicsItem* parent)
    : DisplayObject(parent), m_image(image)
{
}

void ImageItem::setImage(const QImage& image)
{
    prepareGeometryChange();
    m_image = image;
}

void ImageItem::setSize(const QSizeF& size)
{
    prepareGeometryChange();
    m_size = size;
}

QSizeF ImageItem::size() const
{
    // A width or height of 0 or less counts as no size set. An image 200 pixels wide with a device
    // pixel ratio of 2 then measures 100.
    if (!m_size.isEmpty()) {
        return m_size;
    }
    return m_image.isNull() ? QSizeF() : m_image.deviceIndependentSize();
}

void ImageItem::setSmoothing(bool on)
{
    m_smooth = on;
    update();
}

QRectF ImageItem::boundingRect() const
{
    // United with the base rectangle so that a hit margin or hit area outside the picture still
    // takes presses.
    return QRectF(QPointF(0, 0), size()) | DisplayObject::boundingRect();
}

void ImageItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_image.isNull()) {
        return;
    }
    p->setRenderHint(QPainter::SmoothPixmapTransform, m_smooth);
    p->drawImage(QRectF(QPointF(0, 0), size()), m_image);
}

/*
 * Keeps one image with the content rectangle it depicts and stretches it over a local rectangle of
 * that size; the pixel scale is only stored for readers.
 */
#include "shell/ScrollListPicture.h"

#include <QPainter>

ScrollListPicture::ScrollListPicture(QGraphicsItem* parent) : DisplayObject(parent)
{
    setName(QStringLiteral("bitmap_mc"));
}

void ScrollListPicture::setPicture(const QImage& image, const QRectF& contentRect,
                                   qreal pixelsPerUnit)
{
    prepareGeometryChange();
    m_image = image;
    m_contentRect = contentRect;
    m_pixelsPerUnit = pixelsPerUnit;
    update();
}

void ScrollListPicture::clearPicture()
{
    prepareGeometryChange();
    m_image = QImage();
    m_contentRect = QRectF();
}

QRectF ScrollListPicture::boundingRect() const
{
    // Only the size counts: a content rectangle of (0, 300, 400, 900) gives (0, 0, 400, 900), and
    // nothing here moves the item.
    return QRectF(0, 0, m_contentRect.width(), m_contentRect.height());
}

void ScrollListPicture::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_image.isNull()) {
        return;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform, m_smooth);
    painter->drawImage(boundingRect(), m_image);
}

#pragma once

#include "ui/DisplayObject.h"

#include <QImage>

// The cached picture a list shows in place of its items while it moves. It covers a band of
// the content around the viewport and is drawn at device resolution; a press on it reaches
// the list like a press on an item.
class ScrollListPicture : public DisplayObject
{
    Q_OBJECT
public:
    explicit ScrollListPicture(QGraphicsItem* parent = nullptr);

    // The picture of `localRect` of the content, taken at `pixelsPerUnit`.
    void setPicture(const QImage& image, const QRectF& contentRect, qreal pixelsPerUnit);
    const QRectF& contentRect() const { return m_contentRect; }
    qreal pixelsPerUnit() const { return m_pixelsPerUnit; }
    bool hasPicture() const { return !m_image.isNull(); }
    void clearPicture();
    void setSmoothing(bool on) { m_smooth = on; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QImage m_image;
    QRectF m_contentRect;
    qreal m_pixelsPerUnit = 1;
    bool m_smooth = true;
};

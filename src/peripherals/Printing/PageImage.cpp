/*
 * Acts as a container that draws nothing itself and works out its size from its children at each
 * call, so adding an item needs no update.
 */
#include "peripherals/Printing/PageImage.h"

PageImage::PageImage(QGraphicsItem* parent) : DisplayObject(parent)
{
    setName(QStringLiteral("printPage"));
    setFlag(QGraphicsItem::ItemHasNoContents, true);
}

qreal PageImage::contentHeight() const
{
    const QRectF r = childrenBoundingRect();
    // Measured from the origin: a single item from y 5 to 20 gives 20, not 15.
    return r.isNull() ? 0 : std::max<qreal>(0, r.bottom());
}

qreal PageImage::contentWidth() const
{
    const QRectF r = childrenBoundingRect();
    return r.isNull() ? 0 : std::max<qreal>(0, r.right());
}

QRectF PageImage::boundingRect() const
{
    return QRectF(0, 0, contentWidth(), contentHeight());
}

void PageImage::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

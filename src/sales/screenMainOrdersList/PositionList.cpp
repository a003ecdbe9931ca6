/*
 * Fills a grid with position tiles and leaves taps to the base class, as itemTapped is not
 * overridden.
 */
#include "sales/screenMainOrdersList/PositionList.h"

#include "sales/screenMainOrdersList/PositionListItem.h"

PositionList::PositionList(const QRectF& bounds, QGraphicsItem* parent)
    : ScrollList(bounds, Layout::Grid, parent)
{
}

ScrollListItem* PositionList::makeItem(int index, const QVariantMap& record)
{
    return new PositionListItem(index, record);
}

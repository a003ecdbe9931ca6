/*
 * Fills a scrolling list in stacked layout by turning each record into a partner row.
 */
#include "sales/screenMainInvoice/PartnerList.h"

#include "sales/screenMainInvoice/PartnerListItem.h"

PartnerList::PartnerList(const QRectF& bounds, QGraphicsItem* parent)
    : ScrollList(bounds, Layout::Stack, parent)
{
}

ScrollListItem* PartnerList::makeItem(int index, const QVariantMap& record)
{
    return new PartnerListItem(index, record);
}

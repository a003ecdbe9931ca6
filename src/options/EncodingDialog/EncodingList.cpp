/*
 * Makes the picker's rows, each as wide as the list's bounds, in the stacked layout of ScrollList.
 */
#include "options/EncodingDialog/EncodingList.h"

#include "options/EncodingDialog/EncodingListItem.h"

EncodingList::EncodingList(const QRectF& bounds, QGraphicsItem* parent)
    : ScrollList(bounds, Layout::Stack, parent)
{
    setName(QStringLiteral("encoding_list_mc"));
}

ScrollListItem* EncodingList::makeItem(int index, const QVariantMap& record)
{
    return new EncodingListItem(index, record, _bounds().width());
}

/*
 * Makes the category tabs and keeps one selected at a time, passing a tapped tab's cat_id on to
 * the listeners of the list.
 */
#include "sales/screenMainInvoice/CatsList.h"

#include "sales/screenMainInvoice/CatsListItem.h"

CatsList::CatsList(const QRectF& bounds, QGraphicsItem* parent)
    : ScrollList(bounds, Layout::Stack, parent)
{
}

ScrollListItem* CatsList::makeItem(int index, const QVariantMap& record)
{
    return new CatsListItem(index, record);
}

void CatsList::itemTapped(ScrollListItem* item, const CustomEvent& event)
{
    // A second tap on the open category does not read its articles again.
    if (item->_selected()) {
        return;
    }
    _unselectAll();
    item->_select();
    dispatchEvent(UPDATE_ART_LIST,
                  {{QStringLiteral("cat_id"), event.params().value(QStringLiteral("cat_id"))}});
}

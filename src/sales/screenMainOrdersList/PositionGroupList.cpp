/*
 * Shows the group tabs and keeps one selected, telling listeners which group's positions to show.
 */
#include "sales/screenMainOrdersList/PositionGroupList.h"

#include "sales/screenMainOrdersList/PositionGroupListItem.h"

PositionGroupList::PositionGroupList(const QRectF& bounds, QGraphicsItem* parent)
    : ScrollList(bounds, Layout::Stack, parent)
{
}

ScrollListItem* PositionGroupList::makeItem(int index, const QVariantMap& record)
{
    return new PositionGroupListItem(index, record);
}

void PositionGroupList::itemTapped(ScrollListItem* item, const CustomEvent& event)
{
    if (item->_selected()) {
        return;
    }
    // Clears the old selection first; in the reverse order the tapped tab would be unselected
    // again. A tap on the selected tab has already returned without an event.
    _unselectAll();
    item->_select();
    dispatchEvent(QStringLiteral("updatePositionsList"),
                  {{QStringLiteral("group_id"), event.params().value(QStringLiteral("group_id"))},
                   {QStringLiteral("title"), event.params().value(QStringLiteral("title"))}});
}

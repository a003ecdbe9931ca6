/*
 * Makes the rows of the transaction list and sends each row's button event on from the list
 * itself, so a listener needs to know only the list, not its rows.
 */
#include "options/Transactions/TransactionList.h"

#include "options/Transactions/TransactionListItem.h"

TransactionList::TransactionList(const QRectF& bounds, QGraphicsItem* parent)
    : ScrollList(bounds, Layout::Stack, parent)
{
    setName(QStringLiteral("transaction_list_mc"));
}

ScrollListItem* TransactionList::makeItem(int index, const QVariantMap& record)
{
    auto* item = new TransactionListItem(index, record, _bounds().width());
    item->addEventListener(TransactionListItem::BUTTON_TAPPED, this,
                           [this](const CustomEvent& e) { dispatchEvent(e); });
    return item;
}

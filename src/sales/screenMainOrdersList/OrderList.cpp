/*
 * Turns the rows into records for the base list, builds an item from each record and hands a
 * tapped order to the opener. The typed row makes a round trip through toRecord and fromRow on the
 * way.
 */
#include "sales/screenMainOrdersList/OrderList.h"

#include "sales/screenMainOrdersList/OrderListItem.h"

OrderList::OrderList(const QRectF& bounds, QGraphicsItem* parent)
    : ScrollList(bounds, Layout::Stack, parent)
{
}

void OrderList::_populateList(const QList<OpenOrderRow>& rows)
{
    // Must be set before the base class is filled, as makeItem subtracts the index from it: three
    // rows get the numbers 3, 2 and 1.
    m_count = static_cast<int>(rows.size());
    QVariantList records;
    records.reserve(rows.size());
    for (const OpenOrderRow& r : rows) {
        records << r.toRecord();
    }
    ScrollList::_populateList(records);
}

ScrollListItem* OrderList::makeItem(int index, const QVariantMap& record)
{
    return new OrderListItem(index, OpenOrderRow::fromRow(record), m_count - index);
}

void OrderList::itemTapped(ScrollListItem* item, const CustomEvent&)
{
    // The cast holds because makeItem creates nothing but OrderListItem.
    const OpenOrderRow& row = static_cast<OrderListItem*>(item)->_orderData();
    if (m_opener) {
        m_opener({{QStringLiteral("restart"), true},
                  {QStringLiteral("order_id"), QString::number(row.id)},
                  {QStringLiteral("position_id"), row.position_id},
                  {QStringLiteral("position_title"), row.position_title},
                  {QStringLiteral("position_note"), row.position_note}});
    }
}

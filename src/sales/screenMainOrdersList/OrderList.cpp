#include "sales/screenMainOrdersList/OrderList.h"

#include "sales/screenMainOrdersList/OrderListItem.h"

OrderList::OrderList(const QRectF& bounds, QGraphicsItem* parent)
    : ScrollList(bounds, Layout::Stack, parent)
{
}

void OrderList::_populateList(const QVariantList& rows)
{
    m_count = static_cast<int>(rows.size());
    ScrollList::_populateList(rows);
}

ScrollListItem* OrderList::makeItem(int index, const QVariantMap& record)
{
    return new OrderListItem(index, record, m_count - index);
}

void OrderList::itemTapped(ScrollListItem*, const CustomEvent& event)
{
    const QVariantMap row = event.params().value(QStringLiteral("data")).toMap();
    if (m_opener) {
        m_opener({{QStringLiteral("restart"), true},
                  {QStringLiteral("order_id"), row.value(QStringLiteral("id")).toString()},
                  {QStringLiteral("position_id"), row.value(QStringLiteral("position_id"))},
                  {QStringLiteral("position_title"), row.value(QStringLiteral("position_title"))},
                  {QStringLiteral("position_note"), row.value(QStringLiteral("position_note"))}});
    }
}

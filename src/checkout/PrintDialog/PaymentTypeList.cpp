/*
 * Fills a scroll list with payment-type rows and keeps `_itemSelected` in step with the row the
 * user picks. Populating clears the old choice before the rows change; a tap moves the selection
 * across the rows, stores the option and then announces it.
 */
#include "checkout/PrintDialog/PaymentTypeList.h"

#include "checkout/PrintDialog/PaymentTypeListItem.h"

PaymentTypeList::PaymentTypeList(const QRectF& bounds, QGraphicsItem* parent)
    : ScrollList(bounds, Layout::Stack, parent)
{
    setName(QStringLiteral("payment_type_list"));
}

ScrollListItem* PaymentTypeList::makeItem(int index, const QVariantMap& record)
{
    return new PaymentTypeListItem(index, record);
}

void PaymentTypeList::_populateList(const QVariantList& records, bool selectFirst)
{
    // Cleared before the base call, so an empty list, or selectFirst false, leaves no option from
    // the earlier records.
    _itemSelected = PaymentTypeOption();
    ScrollList::_populateList(records, selectFirst);
    if (selectFirst && !_items().isEmpty()) {
        _itemSelected = PaymentTypeOption::fromRecord(_items().first()->_itemData());
    }
}

void PaymentTypeList::itemTapped(ScrollListItem* item, const CustomEvent&)
{
    if (item->_selected()) {
        return;
    }
    const QVariantMap record = item->_itemData();
    const qint64 id = record.value(QStringLiteral("id")).toLongLong();
    const bool delivery = record.value(QStringLiteral("delivery_order")).toBool();
    // A row is matched by id and delivery_order together: id 3 with the flag set and id 3 without
    // it are two different choices.
    for (ScrollListItem* i : _items()) {
        const bool same =
            i->_itemData().value(QStringLiteral("id")).toLongLong() == id &&
            i->_itemData().value(QStringLiteral("delivery_order")).toBool() == delivery;
        if (same) {
            i->_select();
        } else if (i->_selected()) {
            i->_unselect();
        }
    }
    // Stored before the event goes out, so a listener that reads `_itemSelected` already finds the
    // new option.
    _itemSelected = PaymentTypeOption::fromRecord(record);
    dispatchEvent(QStringLiteral("itemSelected"), record);
}

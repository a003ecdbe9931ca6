#pragma once

#include "checkout/PaymentTypeOption.h"
#include "shell/ScrollList.h"

// The payment types to choose from: one selected row, `_itemSelected` its option (the empty
// choice, id 0, until one is selected). A tap on an unselected row selects it and sends
// "itemSelected" with its record; the preselection of the first row sends nothing.
class PaymentTypeList : public ScrollList
{
    Q_OBJECT
public:
    explicit PaymentTypeList(const QRectF& bounds, QGraphicsItem* parent = nullptr);
    void _populateList(const QVariantList& records, bool selectFirst = false);
    PaymentTypeOption _itemSelected;

protected:
    ScrollListItem* makeItem(int index, const QVariantMap& record) override;
    void itemTapped(ScrollListItem* item, const CustomEvent& event) override;
};

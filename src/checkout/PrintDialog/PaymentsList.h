#pragma once

#include "shell/ScrollList.h"

// The payments entered for the receipt, one row each; no selection, no events.
class PaymentsList : public ScrollList
{
    Q_OBJECT
public:
    explicit PaymentsList(const QRectF& bounds, QGraphicsItem* parent = nullptr);

protected:
    ScrollListItem* makeItem(int index, const QVariantMap& record) override;
    void itemTapped(ScrollListItem*, const CustomEvent&) override {}
};

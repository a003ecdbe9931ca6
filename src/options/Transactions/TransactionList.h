#pragma once

#include "shell/ScrollList.h"

// The transactions list: one TransactionListItem per row, stacked 50 units apart; passes each
// row's "buttonTapped" on as its own.
class TransactionList : public ScrollList
{
    Q_OBJECT
public:
    explicit TransactionList(const QRectF& bounds, QGraphicsItem* parent = nullptr);

protected:
    ScrollListItem* makeItem(int index, const QVariantMap& record) override;
};

#pragma once

#include <QVariantList>
#include <QVariantMap>

// One open order as the screens build it and the open-order handler stores and loads it.
struct OrderData
{
    QVariantMap head;     // a row of `orders`; `id` "new" until saved
    QVariantList content; // `orders_content` rows, in line order (`order_num` from 1)
    // A delivery order: the open order it settles (0: none), closed in the transaction that
    // stores it, so no crash can leave the order open to be issued a second time.
    qint64 settlesOrder = 0;
};

/*
 * Sends the delivery orders whose `synced` is 0, oldest first, as one push set; the nested query
 * fetches each order's lines by its id, bound as :parent, and the step completes after the push.
 */
#include "backoffice/Sync/SyncDeliveryOrders.h"

void SyncDeliveryOrders::_exec()
{
    status(QStringLiteral("sync_delivery_orders"));
    PushSet set;
    set.name = QStringLiteral("delivery_orders");
    set.table = QStringLiteral("delivery_orders");
    set.selection = QStringLiteral(
        "SELECT * FROM delivery_orders WHERE synced = 0 ORDER BY order_datetime ASC, id ASC");
    set.nested = {{QStringLiteral("content"),
                   QStringLiteral("SELECT * FROM delivery_orders_content WHERE "
                                  "delivery_order_id = :parent ORDER BY order_num ASC, id ASC")}};
    push({set}, false, [this] { complete(); });
}

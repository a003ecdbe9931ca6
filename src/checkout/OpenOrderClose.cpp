/*
 * Decides whether a receipt belongs to an open order and, if so, marks that order as ended. The
 * update is started here and its outcome arrives through the static OrderHandler events, where
 * either result leads to `done`, so the caller's chain goes on after a failure too.
 */
#include "checkout/OpenOrderClose.h"

#include "checkout/ReceiptSource.h"
#include "core/FormatHelper.h"
#include "core/Settings.h"
#include "documents/OrderHandler.h"
#include "shell/GlobalStore.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <memory>

namespace {
Q_LOGGING_CATEGORY(lcOrderClose, "zelvik.checkout.order")
}

qint64 OpenOrderClose::orderToClose(const ReceiptSource* receipt)
{
    const QString orderId = receipt ? receipt->orderID() : QString();
    // A null receipt, an empty id and the id "new" all mean there is no stored order to close.
    if (Settings::text(QStringLiteral("orders")) != QLatin1String("1") || orderId.isEmpty() ||
        orderId == QLatin1String("new")) {
        return 0;
    }
    return orderId.toLongLong();
}

void OpenOrderClose::run(const ReceiptSource* receipt, std::function<void()> done)
{
    const qint64 orderId = orderToClose(receipt);
    if (orderId <= 0) {
        done();
        return;
    }
    // The key of this one update on the shared dispatcher.
    auto key = std::make_shared<int>(0);
    // The lambda holds `key`, so its address stays unique while the listeners exist. Removing both
    // first keeps a later order's event from calling `done` again.
    auto finish = [key, done](bool ok) {
        OrderHandler::removeAllListeners(key.get());
        if (ok) {
            if (QObject* menu = GlobalStore::object(GlobalStore::OPTIONS_MENU)) {
                QMetaObject::invokeMethod(menu, "_ordersUpdateCount", Qt::DirectConnection);
            }
        } else {
            qCWarning(lcOrderClose) << "the open order could not be closed";
        }
        done();
    };
    // Both listeners must be in place before the update below starts.
    OrderHandler::addEventListener(QStringLiteral("orderUpdated"), key.get(),
                                   [finish](const CustomEvent&) { finish(true); });
    OrderHandler::addEventListener(QStringLiteral("orderUpdateError"), key.get(),
                                   [finish](const CustomEvent&) { finish(false); });
    // Read once, so update and end time are identical.
    const QString now = FormatHelper::_getNow(true);
    OrderHandler::_orderUpdateHead({{QStringLiteral("id"), orderId},
                                    {QStringLiteral("datetime_update"), now},
                                    {QStringLiteral("datetime_end"), now},
                                    {QStringLiteral("active"), 0}});
}

#pragma once

#include "core/EventDispatcher.h"
#include "documents/OrderData.h"

#include <QVariant>

#include <optional>

// The one service that stores open orders (`orders`, `orders_content`): one held record and
// id for the whole application, one connection, one operation at a time. Every listener hears
// every event, whoever started the work:
//   _setData (id only)  "orderReady" {}            or "orderLoadError" {}
//   _orderSave          "orderSaved" {orderID}     or "orderSaveError" {}
//   _orderUpdateHead    "orderUpdated" {}          or "orderUpdateError" {}
//   _orderDelete        "orderDeleted" {}          or "orderDeleteError" {}
//   _orderPrint         "orderPrinted" {}          or "orderPrintError" {type, error, msg}
// An operation started while another runs is refused with its error event, after the call.
class OrderHandler
{
public:
    static void addEventListener(const QString& type, const void* key, EventDispatcher::Handler fn);
    static void removeEventListener(const QString& type, const void* key);
    static void removeAllListeners(const void* key);
    static bool dispatchEvent(CustomEvent event);
    static bool hasEventListener(const QString& type);
    static EventDispatcher& dispatcher();

    static void _setData(const QVariant& id, std::optional<OrderData> record = std::nullopt);
    static const std::optional<OrderData>& _getData();
    static void _setID(qint64 id);
    static qint64 _getID();
    static void _clearData();
    // Head and lines in one transaction; a stored head's old lines are replaced, so an edit is
    // `_setData` with the id and the record, then `_orderSave`.
    static void _orderSave();
    static void _orderUpdateHead(const QVariantMap& row);
    // Neither flag: "orderDeleted" within the call. `head` deletes the lines too.
    static void _orderDelete(qint64 id, bool head = true, bool content = true);
    // Prints the held record with the template "order"; nothing without a held record.
    static void _orderPrint();

    // The next operation opens a new connection, in the data directory of that moment.
    static void closeConnection();
};

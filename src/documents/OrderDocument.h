#pragma once

#include "core/EventSource.h"
#include "documents/OrderData.h"
#include "documents/OrderStore.h"
#include "documents/StatementChain.h"

#include <QVariant>

#include <memory>
#include <optional>

// What open orders and delivery orders share: the held record and id, loading, saving and the
// head update on one connection, one operation at a time, each ending with an event:
//   load         "orderReady" {}               or "orderLoadError" {}
//   save         "orderSaved" {orderID}        or "orderSaveError" {}
//   head update  "orderUpdated" {}             or "orderUpdateError" {}
// An operation started while another runs is refused with its error event, after the call.
class OrderDocument : public EventSource, public std::enable_shared_from_this<OrderDocument>
{
public:
    virtual ~OrderDocument();

    // With a record: holds record and id, no event. Without: holds the id and loads it.
    void _setData(const QVariant& id, std::optional<OrderData> record = std::nullopt);
    const std::optional<OrderData>& _getData() const;
    void _setID(qint64 id);
    qint64 _getID() const;
    void _clearData();
    // Head and lines in one transaction; a stored head's lines are replaced by the held ones.
    void _orderSave();
    // Changes the given columns of the stored head with the row's `id`; never creates one.
    void _orderUpdateHead(const QVariantMap& row);

    bool busy() const { return m_busy; }
    // The next operation opens a new connection, in the data directory of that moment.
    void closeConnection();

protected:
    explicit OrderDocument(const OrderStore::Tables& tables);

    // Marks an operation as running; when one runs already, sends `refusal` after the call.
    bool begin(const QString& refusal, const QVariantMap& params = {});
    void end(const QString& type, const QVariantMap& params = {});
    std::shared_ptr<StatementChain> db();
    // The head and its lines, or the lines alone; "orderDeleted" or "orderDeleteError".
    void removeDocument(qint64 id, bool head);

    std::optional<OrderData> m_record;
    qint64 m_id = 0;

private:
    OrderStore::Tables m_tables;
    std::shared_ptr<StatementChain> m_db;
    bool m_busy = false;
};

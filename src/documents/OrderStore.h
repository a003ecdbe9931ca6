#pragma once

#include "documents/StatementChain.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

class SQLiteBatch;

// Storage shared by open orders and delivery orders: a head table and a line table whose rows
// name their head in one column. Every write is one transaction, so a failure leaves the
// stored document as it was; a head update or a save under a stored id never creates a head.
class OrderStore
{
public:
    struct Tables
    {
        QString head;
        QString content;
        QString link; // the line column holding the head's id
    };
    static const Tables& orders();
    static const Tables& deliveryOrders();

    using Loaded = std::function<void(const QVariantMap& head, const QVariantList& content)>;
    using Saved = std::function<void(qint64 id)>;
    using Done = std::function<void()>;

    // The head with `id` (empty when there is none) and its lines in ascending `order_num`.
    static void load(const std::shared_ptr<StatementChain>& db, const Tables& tables, qint64 id,
                     Loaded ok, StatementChain::Fail fail);
    // A head with id "new" is inserted; a stored head gets the given columns and its lines are
    // replaced by `content`. Every line is written as a new row of the saved head. With
    // `settlesOrder` the open order of that id is closed in the same transaction.
    static void save(const std::shared_ptr<StatementChain>& db, const Tables& tables,
                     const QVariantMap& head, const QVariantList& content, Saved ok,
                     StatementChain::Fail fail, qint64 settlesOrder = 0,
                     const QString& closedAt = {});
    // Within a document's transaction: the open order it settles is closed at `closedAt`.
    static bool closeOrder(SQLiteBatch& batch, qint64 id, const QString& closedAt);
    // The given columns of the existing head with the row's `id`.
    static void updateHead(const std::shared_ptr<StatementChain>& db, const Tables& tables,
                           const QVariantMap& row, Done ok, StatementChain::Fail fail);
    // The head and its lines, or the lines alone.
    static void remove(const std::shared_ptr<StatementChain>& db, const Tables& tables, qint64 id,
                       bool head, Done ok, StatementChain::Fail fail);
};

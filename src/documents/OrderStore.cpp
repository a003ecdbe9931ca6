/*
 * Reads and writes a document made of one head row and its lines, for whichever pair of tables the
 * caller passes. Loading chains two queries, head first and lines second. The writing operations
 * each hand one function to the connection's transaction: its steps run on the given batch, and
 * the first that fails makes it return false, so the caller's fail callback is the one to expect.
 * Callbacks capture copies of the table names, ids and rows, so the caller's arguments need not
 * outlive the call.
 */
#include "documents/OrderStore.h"

#include "core/DatabaseSchema.h"
#include "core/SQLiteBatch.h"
#include "core/SQLiteStatement.h"
#include "documents/DocumentId.h"

#include <QStringList>
#include <QtDebug>

namespace {

const QString kId = QStringLiteral("id");
const QString kNew = QStringLiteral("new");

// A failed query and an absent row both give false, and both callers then refuse the write.
bool exists(SQLiteBatch& batch, const QString& table, qint64 id)
{
    const auto rows = batch.query(
        QStringLiteral("SELECT id FROM %1 WHERE id = :id").arg(SQLiteStatement::quoted(table)),
        {{kId, id}});
    return rows && !rows->isEmpty();
}

// Updates the row's columns other than `id`; names must be the schema's, they go into the text.
bool updateColumns(SQLiteBatch& batch, const QString& table, qint64 id, const QVariantMap& row)
{
    QStringList sets;
    QVariantMap values{{kId, id}};
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        // The id is already bound as :id for the WHERE clause; taking it from the row as well
        // would overwrite that value and set the key column.
        if (it.key() == kId) {
            continue;
        }
        // Column names cannot be bound as parameters, so each is checked before it enters the
        // text. One unknown name rejects the whole row before the UPDATE runs.
        if (!DatabaseSchema::hasColumn(table, it.key())) {
            qWarning() << "OrderStore: no column" << it.key() << "in" << table;
            return false;
        }
        // The parameter is named after the column: pos_title becomes the quoted name followed by =
        // :pos_title.
        sets << SQLiteStatement::quoted(it.key()) + QStringLiteral(" = :") + it.key();
        values.insert(it.key(), it.value());
    }
    // A row holding just its id has nothing to set, and an UPDATE without assignments is not valid
    // SQL; this counts as success.
    if (sets.isEmpty()) {
        return true;
    }
    return batch
        .query(QStringLiteral("UPDATE %1 SET %2 WHERE id = :id")
                   .arg(SQLiteStatement::quoted(table), sets.join(QStringLiteral(", "))),
               values)
        .has_value();
}

bool deleteLines(SQLiteBatch& batch, const OrderStore::Tables& t, qint64 id)
{
    return batch
        .query(QStringLiteral("DELETE FROM %1 WHERE %2 = :id")
                   .arg(SQLiteStatement::quoted(t.content), SQLiteStatement::quoted(t.link)),
               {{kId, id}})
        .has_value();
}

bool writeDocument(SQLiteBatch& batch, const OrderStore::Tables& t, QVariantMap head,
                   const QVariantList& content)
{
    qint64 id = 0;
    if (DocumentId::isNew(head.value(kId))) {
        head.insert(kId, kNew);
        const auto ids = batch.insert(t.head, {head});
        // One head went in, so exactly one positive id must come back; the lines need it as their
        // link.
        if (!ids || ids->size() != 1 || ids->first() <= 0) {
            return false;
        }
        id = ids->first();
    } else {
        id = DocumentId::stored(head.value(kId));
        // An UPDATE that matches no row is no error in SQL, so this check is what makes a save
        // under a missing id fail. Zero stands for an unusable id.
        if (id == 0 || !exists(batch, t.head, id)) {
            qWarning() << "OrderStore: no stored" << t.head << "row" << head.value(kId);
            return false;
        }
        // The old lines must go before the insert below, which would otherwise add the new ones
        // beside them.
        if (!updateColumns(batch, t.head, id, head) || !deleteLines(batch, t, id)) {
            return false;
        }
    }
    QVariantList lines;
    lines.reserve(content.size());
    for (const QVariant& v : content) {
        QVariantMap line = v.toMap();
        // Both keys are overwritten whatever the line carried: loaded lines lose their old row
        // ids, and lines taken from another document are linked to this head.
        line.insert(kId, kNew);
        line.insert(t.link, id);
        lines.append(line);
    }
    if (!batch.insert(t.content, lines)) {
        return false;
    }
    // The answer carries the id out of the transaction to the success callback in save().
    batch.setAnswer({{kId, id}});
    return true;
}

} // namespace

const OrderStore::Tables& OrderStore::orders()
{
    static const Tables t{QStringLiteral("orders"), QStringLiteral("orders_content"),
                          QStringLiteral("order_id")};
    return t;
}

const OrderStore::Tables& OrderStore::deliveryOrders()
{
    static const Tables t{QStringLiteral("delivery_orders"),
                          QStringLiteral("delivery_orders_content"),
                          QStringLiteral("delivery_order_id")};
    return t;
}

void OrderStore::load(const std::shared_ptr<StatementChain>& db, const Tables& tables, qint64 id,
                      Loaded ok, StatementChain::Fail fail)
{
    const Tables t = tables;
    db->query(
        QStringLiteral("SELECT * FROM %1 WHERE id = :id").arg(SQLiteStatement::quoted(t.head)),
        {{kId, id}},
        [db, t, id, ok, fail](const QVariantList& heads) {
            // A missing head is not a failure: the lines are still queried, and ok receives an
            // empty map.
            const QVariantMap head = heads.isEmpty() ? QVariantMap() : heads.first().toMap();
            // Lines with equal order_num follow in ascending id, which keeps their order stable
            // between loads. The captured db keeps the connection object alive for this second
            // query.
            db->query(
                QStringLiteral("SELECT * FROM %1 WHERE %2 = :id ORDER BY order_num ASC, "
                               "id ASC")
                    .arg(SQLiteStatement::quoted(t.content), SQLiteStatement::quoted(t.link)),
                {{kId, id}}, [head, ok](const QVariantList& lines) { ok(head, lines); }, fail);
        },
        fail);
}

void OrderStore::save(const std::shared_ptr<StatementChain>& db, const Tables& tables,
                      const QVariantMap& head, const QVariantList& content, Saved ok,
                      StatementChain::Fail fail, qint64 settlesOrder, const QString& closedAt)
{
    const Tables t = tables;
    db->transaction(
        [t, head, content, settlesOrder, closedAt](SQLiteBatch& batch) {
            // The order is closed only after the document has been written. With settlesOrder 17,
            // order 17 is closed along with it; with 0 that step is skipped.
            return writeDocument(batch, t, head, content) &&
                   (settlesOrder <= 0 || closeOrder(batch, settlesOrder, closedAt));
        },
        [ok](const QVariantMap& answer) { ok(answer.value(kId).toLongLong()); }, std::move(fail));
}

bool OrderStore::closeOrder(SQLiteBatch& batch, qint64 id, const QString& closedAt)
{
    // Works on the orders table whichever tables the document itself uses; the single :at value
    // fills both time columns.
    return batch
        .query(QStringLiteral("UPDATE orders SET active = 0, datetime_update = :at, "
                              "datetime_end = :at WHERE id = :id"),
               {{kId, id}, {QStringLiteral("at"), closedAt}})
        .has_value();
}

void OrderStore::updateHead(const std::shared_ptr<StatementChain>& db, const Tables& tables,
                            const QVariantMap& row, Done ok, StatementChain::Fail fail)
{
    const Tables t = tables;
    db->transaction(
        [t, row](SQLiteBatch& batch) {
            const qint64 id = DocumentId::stored(row.value(kId));
            if (id == 0 || !exists(batch, t.head, id)) {
                qWarning() << "OrderStore: head update for a missing" << t.head << "row"
                           << row.value(kId);
                return false;
            }
            return updateColumns(batch, t.head, id, row);
        },
        [ok](const QVariantMap&) { ok(); }, std::move(fail));
}

void OrderStore::remove(const std::shared_ptr<StatementChain>& db, const Tables& tables, qint64 id,
                        bool head, Done ok, StatementChain::Fail fail)
{
    const Tables t = tables;
    db->transaction(
        [t, id, head](SQLiteBatch& batch) {
            // Without the head flag this step is skipped and the head row stays. Existence is not
            // checked here, unlike in updateHead, since a DELETE that matches nothing is no error
            // in SQL.
            if (head && !batch
                             .query(QStringLiteral("DELETE FROM %1 WHERE id = :id")
                                        .arg(SQLiteStatement::quoted(t.head)),
                                    {{kId, id}})
                             .has_value()) {
                return false;
            }
            return deleteLines(batch, t, id);
        },
        [ok](const QVariantMap&) { ok(); }, std::move(fail));
}

/*
 * Turns the two outcome events of a database object into one callback. query() and autoInsert()
 * first register through once() and then start the statement, so an outcome dispatched during the
 * call itself is heard too.
 */
#include "shell/DbQuery.h"

#include "core/SQLite.h"

#include <QPointer>

namespace {

const QString kComplete = QStringLiteral("sqlComplete");
const QString kError = QStringLiteral("sqlError");

// Listens once for the object's outcome under a key of its own.
void once(const std::shared_ptr<SQLite>& db, QObject* context,
          std::function<void(bool, const QVariantMap&)> done)
{
    QPointer<QObject> guard(context);
    // Its address is the listener key; the callbacks share ownership, so the address stays unique
    // while they are registered.
    auto token = std::make_shared<int>(0);
    // Held weakly because the object stores these callbacks: a shared pointer in them would keep
    // it alive.
    std::weak_ptr<SQLite> weak = db;
    auto finish = [weak, token, done, guard](bool ok, const QVariantMap& params) {
        if (auto d = weak.lock()) {
            // Both listeners go before done runs, so done can start the next statement without
            // them hearing its outcome.
            d->removeAllListeners(token.get());
        }
        if (guard) {
            done(ok, params);
        }
    };
    db->addEventListener(kComplete, token.get(),
                         [finish](const CustomEvent& e) { finish(true, e.params()); });
    db->addEventListener(kError, token.get(), [finish](const CustomEvent&) { finish(false, {}); });
}

} // namespace

void DbQuery::query(const std::shared_ptr<SQLite>& db, QObject* context, const QString& statement,
                    const QVariantMap& values, RowsDone done)
{
    once(db, context, [done](bool ok, const QVariantMap& p) {
        done(ok, p.value(QStringLiteral("data")).toList());
    });
    db->_sqlQuery(statement, values);
}

void DbQuery::autoInsert(const std::shared_ptr<SQLite>& db, QObject* context, const QString& table,
                         const QVariantList& rows, InsertDone done)
{
    once(db, context,
         [done](bool ok, const QVariantMap& p) { done(ok, p.value(QStringLiteral("last_id"))); });
    db->_sqlAutoInsert(table, rows);
}

#pragma once

#include "core/EventDispatcher.h"
#include "core/SQLiteBatch.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

// One connection to "data.db" in the data directory, opened on first use. The connection is
// used only on a database worker thread, one operation after another in the order they were
// asked; every operation answers by events on the object's own registry, delivered on the UI
// thread. The object must be held in a shared_ptr (create()), and work in flight keeps it
// alive until its final answer has been delivered. Create and call it on the UI thread.
class SQLite : public std::enable_shared_from_this<SQLite>
{
public:
    using Batch = SQLiteBatch;

    static std::shared_ptr<SQLite> create();
    ~SQLite();

    void addEventListener(const QString& type, const void* key, EventDispatcher::Handler fn);
    void removeEventListener(const QString& type, const void* key);
    void removeAllListeners(const void* key);
    bool dispatchEvent(CustomEvent event);
    bool hasEventListener(const QString& type) const;
    EventDispatcher& dispatcher();

    // "sqlComplete" {data: list of rows} or "sqlError" {}; never within the call.
    void _sqlQuery(const QString& statement, const QVariantMap& values = {});
    // The same query for many rows: "sqlComplete" {columns: the names in order, rows: each
    // row a list of its values in that order} or "sqlError" {}; never within the call.
    void _sqlQueryRows(const QString& statement, const QVariantMap& values = {});
    // "sqlProgress" {current, total} before the first row, each hundredth of the rows and the
    // last (every row of a hundred or fewer), then "sqlComplete" {last_id} ({} for no rows) or
    // "sqlError" {}. Mode "truncate" empties and re-creates the table first.
    void _sqlAutoInsert(const QString& table, const QVariantList& rows, const QString& mode = {},
                        const QString& referenceField = QStringLiteral("id"));
    // "sqlComplete" {} or "sqlError" {}.
    void _sqlDelete(const QString& table, const QVariantList& rows);
    // Runs `work` on the worker in one step as one transaction, so no lock is held across
    // event-loop turns. `work` runs on the worker thread: it must hold its values by copy and
    // touch nothing but its batch; it is released on the UI thread after the answer.
    // "BEGIN IMMEDIATE", the work's statements, then "COMMIT" when `work` returns true and every
    // statement succeeded, else "ROLLBACK". Answers "sqlComplete" with the params the work set
    // ({} by default) or "sqlError" {}; never within the call.
    void _sqlTransaction(std::function<bool(Batch&)> work);
    // "sqlRepairComplete" {} or "sqlRepairError" {}.
    void _repairTables();
    // A text with every apostrophe and backslash removed; any other value unchanged.
    static QVariant _escapeQuotes(const QVariant& value);

private:
    SQLite();
    struct Private;
    std::unique_ptr<Private> d;
};

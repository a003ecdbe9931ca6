/*
 * Turns the database layer's event-driven calls into blocking ones. The recorder is attached
 * before the call is made, so even an immediate answer is caught.
 */
#include "LayerQuery.h"

#include "EventLoop.h"

#include "core/SQLite.h"

namespace testsql {

std::optional<QVariantList> query(SQLite& db, const QString& statement, const QVariantMap& values,
                                  int timeoutMs)
{
    EventRecorder rec(db.dispatcher(), {"sqlComplete", "sqlError"});
    db._sqlQuery(statement, values);
    // The first matching event on the dispatcher is taken as the answer, so no other statement
    // should be running on this database meanwhile.
    const auto done = rec.waitFor({"sqlComplete", "sqlError"}, timeoutMs);
    if (!done || done->type() != "sqlComplete") {
        return std::nullopt;
    }
    return done->params().value("data").toList();
}

bool repair(SQLite& db, int timeoutMs)
{
    EventRecorder rec(db.dispatcher(), {"sqlRepairComplete", "sqlRepairError"});
    db._repairTables();
    const auto done = rec.waitFor({"sqlRepairComplete", "sqlRepairError"}, timeoutMs);
    return done && done->type() == "sqlRepairComplete";
}

} // namespace testsql

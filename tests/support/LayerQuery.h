#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

class SQLite;

namespace testsql {

// Runs one statement through the database layer and waits for its answer: the rows on
// "sqlComplete", nothing on "sqlError" or when `timeoutMs` pass first.
std::optional<QVariantList> query(SQLite& db, const QString& statement, const QVariantMap& values,
                                  int timeoutMs);

// Lays out (or repairs) the schema through the layer; true on "sqlRepairComplete" in time.
bool repair(SQLite& db, int timeoutMs = 5000);

} // namespace testsql

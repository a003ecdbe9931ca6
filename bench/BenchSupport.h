#pragma once

// Set-up steps the benchmark programs share; none of them is part of what is measured.

#include "core/SQLite.h"

#include "support/LayerQuery.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <functional>

namespace bench {

// Runs one call and the event loop until its final event; false on "sqlError" or
// "sqlRepairError".
inline bool runToEnd(SQLite& db, const std::function<void()>& call)
{
    bool done = false;
    bool ok = false;
    int key = 0;
    for (const char* type : {"sqlComplete", "sqlRepairComplete"}) {
        db.addEventListener(type, &key, [&](const CustomEvent&) { done = ok = true; });
    }
    for (const char* type : {"sqlError", "sqlRepairError"}) {
        db.addEventListener(type, &key, [&](const CustomEvent&) { done = true; });
    }
    call();
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    db.removeAllListeners(&key);
    return ok;
}

// Lays out (or repairs) the schema of data.db in the current data directory.
inline bool repairTables(int timeoutMs)
{
    return testsql::repair(*SQLite::create(), timeoutMs);
}

} // namespace bench

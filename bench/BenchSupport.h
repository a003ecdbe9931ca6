#pragma once

// Set-up steps the benchmark programs share; none of them is part of what is measured.

#include "core/SQLite.h"

#include "support/LayerQuery.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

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

// The main of a benchmark program with widgets: the offscreen platform (with `keepPlatform`
// only where none is set), then the benchmarks the command line asks for.
inline int widgetMain(int argc, char** argv, bool keepPlatform = false)
{
    if (!keepPlatform || qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The main of a benchmark program without widgets; an argument it does not know fails it.
inline int coreMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench

#pragma once

// Set-up steps the benchmark programs share; none of them is part of what is measured.

#include "core/SQLite.h"
#include "platform/AppPaths.h"

#include "support/LayerQuery.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QHash>
#include <QList>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace bench {

// The data directory of a benchmark, on the build's disk (not a RAM-backed temp folder) so that
// commits really reach it. Removed once the database layer has let go of its files: a
// connection still closing on its worker would otherwise leave the folder behind.
class DataDir
{
public:
    explicit DataDir(const QString& name)
        : m_dir(QDir::currentPath() + QStringLiteral("/bench-") + name + QStringLiteral("-XXXXXX"))
    {
        m_dir.setAutoRemove(false);
        AppPaths::setDataDir(m_dir.path());
    }
    ~DataDir()
    {
        AppPaths::setDataDir(QString());
        for (int attempt = 0; attempt < 100 && !QDir(m_dir.path()).removeRecursively(); ++attempt) {
            QCoreApplication::processEvents();
            QThread::msleep(50);
        }
    }
    DataDir(const DataDir&) = delete;
    DataDir& operator=(const DataDir&) = delete;

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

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

// A database whose schema is laid out in the current data directory; none (and the benchmark
// skipped with the reason) when that fails.
inline std::shared_ptr<SQLite> repairedDatabase(benchmark::State& state)
{
    auto db = SQLite::create();
    if (!runToEnd(*db, [&] { db->_repairTables(); })) {
        state.SkipWithError("repair failed");
        return nullptr;
    }
    return db;
}

// The middle of a list of samples (0 for none).
inline double median(QList<double> samples)
{
    if (samples.isEmpty()) {
        return 0;
    }
    std::sort(samples.begin(), samples.end());
    return samples.at(samples.size() / 2);
}

// Figures of the benchmarks run so far, so that a later one states its ratio to an earlier one
// of the same run (figures are compared as ratios within one run).
inline QHash<QString, double>& figures()
{
    static QHash<QString, double> kept;
    return kept;
}

// Keeps `value` as the figure `name`; when the figure `base` was kept earlier in the run, the
// counter `counter` shows value / base.
inline void keepFigure(benchmark::State& state, const QString& name, double value,
                       const QString& base = {}, const char* counter = "ratio")
{
    figures().insert(name, value);
    const double earlier = base.isEmpty() || base == name ? 0 : figures().value(base);
    if (earlier > 0) {
        state.counters[counter] = value / earlier;
    }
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

// A full pull's refill (a truncating upsert of 100,000 article rows, with a listener on its
// progress as the loading overlay has) while the display's 60 fps frame callback runs: the
// rows written per second and the longest gap between two frame callbacks during the refill;
// beside a bare refill of the same rows through the C API (one transaction, one prepared
// insert, each value bound by its type), with the ratio of the two. Target: at most 3 times.
#include "BenchSupport.h"

#include "core/DatabaseSchema.h"
#include "core/SQLite.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "ui/FrameClock.h"

#include "support/TempDataDir.h"

#include <QElapsedTimer>
#include <QEventLoop>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>

namespace {

// Both benchmarks write the same generated articles and record a median time. The bare one goes
// straight to the C API on the calling thread and files its median as "bare"; the other goes
// through SQLite::_sqlAutoInsert while a frame listener and a progress listener update its local
// counters, and names "bare" as the figure to compare with. The bare benchmark is registered first
// so that its figure exists by then. Both take the articles table from an already repaired
// database in a temporary directory.
constexpr int kRows = 100000;

// The value types matter, because bareRefill picks the bind call by them. Row 42 gets bar code
// "3830000000042" (the prefix and ten padded digits), type 1 as an even id, and price 43.25.
QVariantList articleRows()
{
    QVariantList rows;
    rows.reserve(kRows);
    for (int i = 1; i <= kRows; ++i) {
        const QString n = QString::number(i);
        rows << QVariantMap{{"id", i},
                            {"code", "A" + n},
                            {"bar_code", "383" + n.rightJustified(10, '0')},
                            {"type", 1 + i % 2},
                            {"title", "Artikel " + n},
                            {"price", 1.25 + i % 100},
                            {"vat_id", 1},
                            {"vat_percents", 22},
                            {"unit_mark", "kos"}};
    }
    return rows;
}

// The refill as a program of its own would write it, on this thread, with the register's
// journal and durability settings.
bool bareRefill(sqlite3* db, const QVariantList& rows)
{
    auto exec = [db](const QString& sql) {
        return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    const TableSchema* schema = DatabaseSchema::find(QStringLiteral("articles"));
    // The drop happens inside the transaction, so a later ROLLBACK brings the old table and its
    // rows back. IMMEDIATE takes the write lock here instead of at the first write.
    if (!schema || !exec(QStringLiteral("BEGIN IMMEDIATE")) ||
        !exec(QStringLiteral("DROP TABLE IF EXISTS articles")) || !exec(schema->query)) {
        return false;
    }
    // The indexes exist before the rows go in, so their upkeep is part of the measured time.
    for (const QString& index : schema->indexes) {
        if (!exec(index)) {
            return false;
        }
    }
    // The first row decides the columns for all rows. QVariantMap keeps its keys sorted, so the
    // list starts bar_code, code, id, and the nine marks follow that order.
    const QStringList columns = rows.value(0).toMap().keys();
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        marks << QStringLiteral("?");
    }
    sqlite3_stmt* insert = nullptr;
    const QByteArray sql = QStringLiteral("INSERT INTO articles (%1) VALUES (%2)")
                               .arg(columns.join(','), marks.join(','))
                               .toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr) != SQLITE_OK) {
        return false;
    }
    bool ok = true;
    for (const QVariant& r : rows) {
        const QVariantMap row = r.toMap();
        // SQLite numbers its parameters from 1, hence c + 1 beside the zero-based column list.
        for (int c = 0; c < columns.size(); ++c) {
            const QVariant v = row.value(columns.at(c));
            if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
                sqlite3_bind_int64(insert, c + 1, v.toLongLong());
            } else if (v.typeId() == QMetaType::Double) {
                sqlite3_bind_double(insert, c + 1, v.toDouble());
            } else {
                const QByteArray text = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, since text is destroyed at the end
                // of this block, before the step reads it.
                sqlite3_bind_text(insert, c + 1, text.constData(), static_cast<int>(text.size()),
                                  SQLITE_TRANSIENT);
            }
        }
        // After one failed row the short circuit skips the remaining inserts, and ok stays false
        // until the rollback.
        ok = ok && sqlite3_step(insert) == SQLITE_DONE;
        // A statement must be reset before new values can be bound to it for the next row.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // A successful ROLLBACK still returns false, because ok is tested as well.
    return exec(ok ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK")) && ok;
}

void BM_BareRefill(benchmark::State& state)
{
    TempDataDir dir;
    if (!bench::repairedDatabase(state)) {
        return;
    }
    const QVariantList rows = articleRows();
    sqlite3* db = nullptr;
    sqlite3_open(AppPaths::filePath(QStringLiteral("data.db")).toUtf8().constData(), &db);
    // Waits up to five seconds for another connection's lock before reporting the database as
    // busy.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    QList<double> samples;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (!bareRefill(db, rows)) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        // Nanoseconds to milliseconds, keeping the fraction.
        samples << t.nsecsElapsed() / 1e6;
    }
    sqlite3_close(db);
    state.counters["rows_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kRows, benchmark::Counter::kIsRate);
    state.counters["median_ms"] = bench::median(samples);
    bench::keepFigure(state, QStringLiteral("bare"), bench::median(samples));
}

void BM_RefillWhileFramesRun(benchmark::State& state)
{
    // Declared before db, so it is destroyed after it.
    TempDataDir dir;
    const std::shared_ptr<SQLite> db = bench::repairedDatabase(state);
    if (!db) {
        return;
    }
    const QVariantList rows = articleRows();
    qint64 longestGap = 0;
    qint64 frames = 0;
    qint64 progress = 0;
    qint64 lastFrame = -1;
    bool measuring = false;
    FrameClock::setFrameRate(60);
    // The listener captures locals by reference, so it has to be removed before this function
    // returns. Frames outside a refill only move lastFrame and are not counted.
    const FrameClock::ListenerId frameListener = FrameClock::addFrameListener([&] {
        const qint64 now = Clock::monotonicMs();
        if (measuring && lastFrame >= 0) {
            longestGap = std::max(longestGap, now - lastFrame);
            ++frames;
        }
        lastFrame = now;
    });
    // Only the address of key is used: it identifies this listener's owner when the listeners are
    // removed.
    int key = 0;
    db->addEventListener("sqlProgress", &key, [&](const CustomEvent&) { ++progress; });
    QList<double> samples;
    for (auto _ : state) {
        // Counting starts from now, so the time between two refills is no gap. With a start at
        // 1000 ms, frames at 1016 and 1050 and the end at 1060, the gaps are 16, 34 and 10, and 34
        // is kept.
        lastFrame = Clock::monotonicMs();
        measuring = true;
        QElapsedTimer t;
        t.start();
        if (!bench::runToEnd(*db, [&] { db->_sqlAutoInsert("articles", rows, "truncate"); })) {
            state.SkipWithError("refill failed");
            // Leaves the loop rather than the function, so that the listeners below are still
            // removed.
            break;
        }
        samples << t.nsecsElapsed() / 1e6;
        // The gap from the last frame to the end of the refill counts too.
        longestGap = std::max(longestGap, Clock::monotonicMs() - lastFrame);
        measuring = false;
    }
    FrameClock::removeFrameListener(frameListener);
    db->removeAllListeners(&key);
    state.counters["rows_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kRows, benchmark::Counter::kIsRate);
    state.counters["longest_frame_gap_ms"] = static_cast<double>(longestGap);
    // The lower bound of 1 avoids a division by zero when no iteration was run.
    state.counters["frames_per_refill"] =
        static_cast<double>(frames) / static_cast<double>(std::max<qint64>(1, state.iterations()));
    state.counters["progress_events"] =
        static_cast<double>(progress) /
        static_cast<double>(std::max<qint64>(1, state.iterations()));
    state.counters["median_ms"] = bench::median(samples);
    bench::keepFigure(state, QStringLiteral("refill"), bench::median(samples),
                      QStringLiteral("bare"), "ratio_to_bare");
}

} // namespace

BENCHMARK(BM_BareRefill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RefillWhileFramesRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    return bench::coreMain(argc, argv);
}

// The database side of an article pull (a truncating upsert of 50,000 rows) and of storing
// documents one row at a time (1,000 plain single-row upserts, each its own durable call).
#include "BenchSupport.h"

#include "core/SQLite.h"

#include "support/TempDataDir.h"

#include <QEventLoop>

#include <benchmark/benchmark.h>

namespace {

// Two benchmarks time SQLite::_sqlAutoInsert from both ends: one call carrying every article, and
// many calls carrying one deposit each. Each works on its own repaired database in a temporary
// directory and waits in bench::runToEnd for a call to finish before making the next, so calls
// never overlap. The rates count rows, not calls.
constexpr int kArticles = 50000;
// One iteration makes this many calls, so the reported time is for the whole batch; 2,000 ms would
// mean 2 ms a row.
constexpr int kSingleRows = 1000;

// Wider rows than a minimal article, with single quotes in each title, so the text holds a
// character that is special in SQL literals. Row 7 has the bar code "3830000000007" and the price
// 8.25.
QVariantList articleRows()
{
    QVariantList rows;
    rows.reserve(kArticles);
    for (int i = 1; i <= kArticles; ++i) {
        const QString n = QString::number(i);
        rows << QVariantMap{{"id", i},
                            {"code", "A" + n},
                            {"bar_code", "383" + n.rightJustified(10, '0')},
                            {"type", 1 + i % 2},
                            {"title", "Artikel " + n + " 'posebni'"},
                            {"price", 1.25 + i % 100},
                            {"vat_id", 1},
                            {"vat_percents", 22},
                            {"vat_calc", 0.22},
                            {"vat_nontaxable_id", 0},
                            {"unit_id", 1},
                            {"unit_mark", "kos"},
                            {"unit_title", "kos"},
                            {"color", "2E9E5B"},
                            {"image_file_remote", ""}};
    }
    return rows;
}

void BM_TruncatingUpsertOfArticles(benchmark::State& state)
{
    TempDataDir dir;
    const std::shared_ptr<SQLite> db = bench::repairedDatabase(state);
    if (!db) {
        return;
    }
    // Built once, outside the timed loop, so only the database work is measured.
    const QVariantList rows = articleRows();
    for (auto _ : state) {
        if (!bench::runToEnd(*db, [&] { db->_sqlAutoInsert("articles", rows, "truncate"); })) {
            state.SkipWithError("upsert failed");
            return;
        }
    }
    state.counters["rows_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kArticles, benchmark::Counter::kIsRate);
}

void BM_SingleRowUpserts(benchmark::State& state)
{
    TempDataDir dir;
    const std::shared_ptr<SQLite> db = bench::repairedDatabase(state);
    if (!db) {
        return;
    }
    // Runs on across iterations, so amounts do not repeat: the first row has 51.5, and the second
    // iteration starts at 1051.5.
    int n = 0;
    for (auto _ : state) {
        for (int i = 0; i < kSingleRows; ++i) {
            const QVariantList row = {QVariantMap{{"id", "new"},
                                                  {"pos_id", 3},
                                                  {"employee_id", 7},
                                                  {"employee_title", "Ana Novak"},
                                                  {"deposit_datetime", "2026-03-14 09:30:00"},
                                                  {"amount", 50.5 + ++n},
                                                  {"note", "polog"}}};
            if (!bench::runToEnd(*db, [&] { db->_sqlAutoInsert("deposits", row); })) {
                state.SkipWithError("upsert failed");
                return;
            }
        }
    }
    // Iterations times rows per iteration, divided by the elapsed time through kIsRate.
    state.counters["rows_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kSingleRows, benchmark::Counter::kIsRate);
}

} // namespace

// Real time is needed because the calling thread waits for the database, and waiting hardly shows
// in its CPU time. The library chooses the number of iterations.
BENCHMARK(BM_TruncatingUpsertOfArticles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SingleRowUpserts)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return bench::coreMain(argc, argv);
}

// A full pull's refill (a truncating upsert of 100,000 article rows, with a listener on its
// progress as the loading overlay has) while the display's 60 fps frame callback runs: the
// rows written per second and the longest gap between two frame callbacks during the refill.
#include "BenchSupport.h"

#include "core/SQLite.h"
#include "platform/Clock.h"
#include "ui/FrameClock.h"

#include "support/TempDataDir.h"

#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

constexpr int kRows = 100000;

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

void BM_RefillWhileFramesRun(benchmark::State& state)
{
    TempDataDir dir;
    auto db = SQLite::create();
    if (!bench::runToEnd(*db, [&] { db->_repairTables(); })) {
        state.SkipWithError("repair failed");
        return;
    }
    const QVariantList rows = articleRows();
    qint64 longestGap = 0;
    qint64 frames = 0;
    qint64 progress = 0;
    qint64 lastFrame = -1;
    bool measuring = false;
    FrameClock::setFrameRate(60);
    const FrameClock::ListenerId frameListener = FrameClock::addFrameListener([&] {
        const qint64 now = Clock::monotonicMs();
        if (measuring && lastFrame >= 0) {
            longestGap = std::max(longestGap, now - lastFrame);
            ++frames;
        }
        lastFrame = now;
    });
    int key = 0;
    db->addEventListener("sqlProgress", &key, [&](const CustomEvent&) { ++progress; });
    for (auto _ : state) {
        lastFrame = Clock::monotonicMs();
        measuring = true;
        if (!bench::runToEnd(*db, [&] { db->_sqlAutoInsert("articles", rows, "truncate"); })) {
            state.SkipWithError("refill failed");
            break;
        }
        // The gap from the last frame to the end of the refill counts too.
        longestGap = std::max(longestGap, Clock::monotonicMs() - lastFrame);
        measuring = false;
    }
    FrameClock::removeFrameListener(frameListener);
    db->removeAllListeners(&key);
    state.counters["rows_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kRows, benchmark::Counter::kIsRate);
    state.counters["longest_frame_gap_ms"] = static_cast<double>(longestGap);
    state.counters["frames_per_refill"] =
        static_cast<double>(frames) / static_cast<double>(std::max<qint64>(1, state.iterations()));
    state.counters["progress_events"] =
        static_cast<double>(progress) /
        static_cast<double>(std::max<qint64>(1, state.iterations()));
}

} // namespace

BENCHMARK(BM_RefillWhileFramesRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    return bench::coreMain(argc, argv);
}

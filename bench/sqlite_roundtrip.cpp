// The cost of one answered statement: a trivial query's round trip from the UI thread to the
// connection's worker and back, as every chained step of a document handler pays it.
#include "BenchSupport.h"

#include "core/SQLite.h"

#include "support/TempDataDir.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

namespace {

void BM_QueryRoundTrip(benchmark::State& state)
{
    TempDataDir dir;
    auto db = SQLite::create();
    bool done = false;
    int key = 0;
    db->addEventListener("sqlComplete", &key, [&](const CustomEvent&) { done = true; });
    db->addEventListener("sqlError", &key, [&](const CustomEvent&) { done = true; });
    for (auto _ : state) {
        done = false;
        db->_sqlQuery("SELECT 1 AS one");
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }
    db->removeAllListeners(&key);
    state.counters["queries_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_QueryRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv)
{
    return bench::coreMain(argc, argv);
}

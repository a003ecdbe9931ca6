// The article pull of a catalogue of 10,000, 100,000 and 300,000 articles from the back-office
// simulator over HTTPS on loopback into a real data.db: the whole step (request sent to
// "syncComplete") and its database side (reply in hand to "syncComplete", statuses going to a
// listener), with the register's peak resident memory during the step, and the longest gap
// between two ticks of a 16 ms timer on the UI thread while the step runs (what a frame or a
// touch waits for at most), with its ratio to the smallest catalogue's. Target: at most 50 ms
// at 100,000 and at 300,000.
#include "BenchSupport.h"

#include "backoffice/BackofficeSim.h"
#include "backoffice/Sync/Sync.h"
#include "backoffice/Sync/SyncStep.h"
#include "backoffice/ZelvikAPI.h"
#include "core/LangPack.h"
#include "core/SQLite.h"
#include "core/Settings.h"
#include "platform/Clock.h"

#include "support/EventLoop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// Resident memory of this process in MiB: the peak since the last reset, or the current.
double rssMiB(const char* field = "VmHWM:")
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(static_cast<int>(qstrlen(field)))
                       .trimmed()
                       .split(' ')
                       .value(0)
                       .toDouble() /
                   1024.0;
        }
    }
    return 0;
}

void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

struct Register
{
    bench::DataDir dir{QStringLiteral("sync")};
    BackofficeSim sim;
    bool ready = false;

    explicit Register(int articles)
        : sim({QStringLiteral("--catalogue"), QString::number(articles)})
    {
        qputenv("ZELVIK_SECRET_STORE", "file");
        Settings::_init();
        if (!sim.start()) {
            return;
        }
        sim.pointRegisterAtIt();
        BackofficeSim::storeDemoAccount();
        LangPack::_loadLangPack(QStringLiteral("en"));
        ZelvikAPI::_init(QStringLiteral("en"));
        Sync::_init();
        // Signs in once, so that the measured step is the pull alone.
        bool done = false;
        Sync::addEventListener(QStringLiteral("syncComplete"), &done,
                               [&done](const CustomEvent&) { done = true; });
        Sync::_exec({QStringLiteral("employees")});
        ready = testloop::runUntil([&done] { return done; }, 30000);
        Sync::removeAllListeners(&done);
    }
};

// The longest gap between two ticks of a 16 ms timer on the UI thread while it is on.
class UiTicks
{
public:
    UiTicks()
        : m_timer(Clock::setInterval(16, [this] {
              const qint64 now = Clock::monotonicMs();
              if (m_on) {
                  m_longest = std::max(m_longest, now - m_last);
              }
              m_last = now;
          }))
    {
    }
    ~UiTicks() { Clock::clearTimer(m_timer); }
    UiTicks(const UiTicks&) = delete;
    UiTicks& operator=(const UiTicks&) = delete;

    void start()
    {
        m_last = Clock::monotonicMs();
        m_on = true;
    }
    // The gap from the last tick to now counts too.
    void stop()
    {
        m_longest = std::max(m_longest, Clock::monotonicMs() - m_last);
        m_on = false;
    }
    qint64 longest() const { return m_longest; }

private:
    Clock::TimerId m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    bool m_on = false;
};

void BM_ArticlePull(benchmark::State& state)
{
    const int articles = static_cast<int>(state.range(0));
    Register reg(articles);
    if (!reg.ready) {
        state.SkipWithError("the simulator or the sign-in failed");
        return;
    }
    double dbSeconds = 0;
    double peak = 0;
    double base = 0;
    qint64 statuses = 0;
    UiTicks ticks;
    for (auto _ : state) {
        std::shared_ptr<SyncStep> step = Sync::createStep(QStringLiteral("articles"));
        QElapsedTimer total;
        QElapsedTimer database;
        QString end;
        // Registered before the step's own listener: the moment the reply is in hand.
        ZelvikAPI::addEventListener(QStringLiteral("complete"), &end,
                                    [&database](const CustomEvent&) { database.start(); });
        step->addEventListener(QStringLiteral("syncStatus"), &end,
                               [&statuses](const CustomEvent&) { ++statuses; });
        // A real event loop that sleeps while the worker writes, as the register's does.
        QEventLoop loop;
        for (const char* type : {"syncComplete", "syncError", "syncAuthError"}) {
            step->addEventListener(QLatin1String(type), &end, [&end, &loop](const CustomEvent& e) {
                end = e.type();
                loop.quit();
            });
        }
        resetPeakRss();
        const double before = rssMiB("VmRSS:");
        base = base > 0 ? base : before;
        total.start();
        ticks.start();
        step->_exec();
        if (end.isEmpty()) {
            loop.exec();
        }
        ticks.stop();
        const double seconds = total.nsecsElapsed() / 1e9;
        dbSeconds = database.isValid() ? database.nsecsElapsed() / 1e9 : 0;
        // Freed memory stays with the process, so the first pull shows what one pull costs.
        peak = peak > 0 ? peak : rssMiB();
        ZelvikAPI::removeAllListeners(&end);
        state.SetIterationTime(seconds);
        if (end != QLatin1String("syncComplete")) {
            state.SkipWithError("the pull failed");
            break;
        }
    }
    const double rows = articles + 6 + articles; // articles, categories, links
    state.counters["db_rows_per_s"] = dbSeconds > 0 ? rows / dbSeconds : 0;
    state.counters["db_side_s"] = dbSeconds;
    state.counters["peak_rss_MiB"] = peak;
    state.counters["rss_before_MiB"] = base;
    state.counters["statuses"] = static_cast<double>(statuses) / state.iterations();
    state.counters["longest_ui_gap_ms"] = static_cast<double>(ticks.longest());
    bench::keepFigure(state, QStringLiteral("gap/%1").arg(articles),
                      static_cast<double>(std::max<qint64>(1, ticks.longest())),
                      QStringLiteral("gap/10000"), "gap_ratio_to_10k");
}
BENCHMARK(BM_ArticlePull)
    ->ArgName("articles")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bench::widgetMain(argc, argv);
}

// Start-up until the PIN screen shows, with 100,000 articles in data.db: online (the settings
// pass against the back-office simulator over HTTPS on loopback, boot_autosync off) and offline
// (synchronised before, no back office reachable). Measured from the construction of Main to the
// PIN slide being shown; the overlay's fixed fade-out after it is not counted.
#include "BenchSupport.h"

#include "backoffice/BackofficeSim.h"
#include "backoffice/Sync/Sync.h"
#include "backoffice/SyncSocket/SyncSocketServer.h"
#include "backoffice/ZelvikAPI.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "shell/Main.h"
#include "shell/ScreenMain.h"

#include "support/EventLoop.h"

#include <QDir>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kArticles = 100000;

struct Device
{
    bench::DataDir dir{QStringLiteral("startup")};
    BackofficeSim sim{{QStringLiteral("--catalogue"), QString::number(kArticles),
                       QStringLiteral("--set"), QStringLiteral("boot_autosync=0")}};
    bool ready = false;

    Device()
    {
        qputenv("ZELVIK_SECRET_STORE", "file");
        Settings::_init();
        if (!sim.start()) {
            return;
        }
        sim.pointRegisterAtIt();
        Settings::_writeLocalSettings(QStringLiteral("device_lang"), QStringLiteral("en"));
        BackofficeSim::storeDemoAccount();
        // The first start synchronises everything: 100,000 articles land in data.db.
        Settings::_writeLocalSettings(QStringLiteral("sync_force"), QStringLiteral("1"));
        Settings::_writeLocalSettings(QStringLiteral("sync_force_types"), QStringLiteral("all"));
        ScreenMain::setTransferPort(0);
        ready = startToPin(300000) >= 0;
    }

    // Milliseconds from Main's construction to the PIN slide; -1 when it never came.
    double startToPin(int timeoutMs = 30000)
    {
        QElapsedTimer t;
        t.start();
        Main::Options o;
        o.osClass = OsInfo::Linux;
        o.mobile = false;
        o.showWindow = false;
        auto main = std::make_unique<Main>(o);
        const bool shown = testloop::runUntil(
            [&] {
                auto* screen = qobject_cast<ScreenMain*>(main->currentScreen());
                return screen && screen->_slideCurrent == QLatin1String("pin");
            },
            timeoutMs);
        const double ms = t.nsecsElapsed() / 1e6;
        testloop::runUntil([] { return !Sync::_syncInProgress() && !ZelvikAPI::_isInProgress(); });
        main.reset();
        SyncSocketServer::_stopServer();
        testloop::runUntilIdle();
        return shown ? ms : -1;
    }
};

Device* device()
{
    static Device d;
    return &d;
}

void run(benchmark::State& state, bool online)
{
    Device* d = device();
    if (!d->ready) {
        state.SkipWithError("the device could not be prepared");
        return;
    }
    if (online) {
        d->sim.pointRegisterAtIt();
    } else {
        // Nothing listens on port 1: the connection check fails at once.
        Settings::_writeLocalSettings(QStringLiteral("backoffice_url"),
                                      QStringLiteral("https://127.0.0.1:1/zelvik-pos/"));
    }
    for (auto _ : state) {
        const double ms = d->startToPin();
        if (ms < 0) {
            state.SkipWithError("the PIN screen did not show");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["articles"] = kArticles;
}

void BM_StartupToPinOnline(benchmark::State& state)
{
    run(state, true);
}
void BM_StartupToPinOffline(benchmark::State& state)
{
    run(state, false);
}

BENCHMARK(BM_StartupToPinOnline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartupToPinOffline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return bench::widgetMain(argc, argv, true);
}

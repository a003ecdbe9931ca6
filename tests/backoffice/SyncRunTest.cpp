/*
 * Drives `Sync::_exec` runs against the fixture's simulator and checks the requests the simulator
 * logged, the events a run raised and the settings it left behind. Tests that go through `sync()`
 * get a finished `Run` back; those that call `_exec` directly must turn the event loop themselves,
 * because a run with work to do ends after the call has returned. The number `_exec` returns ties
 * a caller to its events through their "run" parameter, and the tests with overlapping or chained
 * runs rest on that link. Switches and the server address come from the local settings, so a test
 * writes them before it starts the run.
 */
#include "SyncFixture.h"

#include "backoffice/Sync/Sync.h"
#include "backoffice/ZelvikAPI.h"
#include "core/LangPack.h"
#include "core/Settings.h"

#include "support/ClosedPort.h"

namespace {

using SyncRunTest = SyncFixture;

TEST_F(SyncRunTest, AnEmptyListCompletesWithinTheCallAlsoBesideARun)
{
    // The recorder has to listen before the call: an empty run raises its final event before
    // `_exec` returns, and a later listener would miss it.
    EventRecorder rec(Sync::dispatcher(), kSyncEvents);
    const int empty = Sync::_exec({});
    ASSERT_EQ(rec.types(), QStringList{"syncComplete"});
    EXPECT_EQ(rec.events().first().params().value("run").toInt(), empty);
    EXPECT_FALSE(Sync::_syncInProgress());
    EXPECT_EQ(m_sim->actions().count("check_connection"), 0);

    rec.clear();
    // No loop turn lies between these two calls, so the "employees" run is still under way when
    // the empty list arrives.
    const int running = Sync::_exec({"employees"});
    const int beside = Sync::_exec({});
    EXPECT_NE(beside, running);
    EXPECT_TRUE(Sync::_syncInProgress());
    ASSERT_EQ(rec.count("syncComplete"), 1);
    EXPECT_EQ(rec.last("syncComplete")->params().value("run").toInt(), beside);
    // The wait is meant to time out: an empty result says that neither error came while the loop
    // turned for 100 ms.
    const auto end = rec.waitFor({"syncError", "syncAuthError"}, 100);
    EXPECT_FALSE(end.has_value());
    // Until the "employees" run is over, the last "syncComplete" is still the one of `beside`, so
    // the check below needs this wait.
    testloop::runUntil([] { return !Sync::_syncInProgress(); }, 30000);
    EXPECT_EQ(rec.last("syncComplete")->params().value("run").toInt(), running);
}

TEST_F(SyncRunTest, ASwitchedOffTypeStillChecksAndSignsIn)
{
    Settings::_writeLocalSettings("positions", "0");
    const Run r = sync({"positions"});
    EXPECT_EQ(r.finalType(), "syncComplete");
    // The whole list is compared, which proves that no request for the positions followed the
    // sign-in.
    EXPECT_EQ(m_sim->actions(), (QStringList{"check_connection", "connect"}));
    EXPECT_EQ(r.texts(),
              (QStringList{"Checking internet connection...", "Verifying credentials..."}));
    EXPECT_EQ(r.events.first().type(), "syncBegin");
    for (const CustomEvent& e : r.events) {
        EXPECT_EQ(e.params().value("run").toInt(), r.run) << e.type().toStdString();
    }
}

TEST_F(SyncRunTest, AnUnknownTypeIsSkippedAndSignedInRunsNeedNoSignIn)
{
    // The unknown type stands first, so the stored employees show that the run went on past it.
    const Run first = sync({"coffee", "employees"});
    EXPECT_EQ(first.finalType(), "syncComplete");
    EXPECT_EQ(count("employees"), 3);
    EXPECT_TRUE(ZelvikAPI::_loged_in());

    // The simulator's log runs on from run to run; `mid(before)` cuts off what the first run asked
    // for.
    const int before = m_sim->actions().size();
    const Run second = sync({"employees"});
    EXPECT_EQ(second.finalType(), "syncComplete");
    EXPECT_GT(second.run, first.run);
    EXPECT_EQ(m_sim->actions().mid(before), (QStringList{"check_connection", "get_employees"}));
}

TEST_F(SyncRunTest, ASettingsTypeDecidesTheSwitchesOfTheLaterTypes)
{
    // The switch is off when the run starts, and the settings pulled first turn it on. Were the
    // switches read once at the start, "get_partners" would be missing, so both the order in the
    // list and the late reading matter.
    Settings::_writeLocalSettings("partners", "0");
    const Run r = sync({"settings", "partners"});
    EXPECT_EQ(r.finalType(), "syncComplete") << r.statuses().join("\n").toStdString();
    EXPECT_TRUE(m_sim->actions().contains("get_partners"));
}

// A type's switch is on when its text reads as a number other than 0. The checkout asks for
// "transactions" under the same rule, so a run must not skip what the checkout asked for.
TEST_F(SyncRunTest, ATypeRunsWhenItsSwitchReadsAsANumberOtherThanZero)
{
    // `type` is what the run is asked for and `key` the setting that switches it; they differ for
    // deposits and transactions. The text behind `statusKey` shows up among the run's texts when
    // the type was not skipped.
    struct Gate
    {
        const char* type;
        const char* key;
        const char* statusKey;
    };
    const QList<Gate> gates = {
        {"partners", "partners", "sync_partners"},
        {"positions", "positions", "sync_positions_data"},
        {"shifts", "shifts", "sync_shifts"},
        {"deposits", "cash_deposit", "sync_deposits"},
        {"transactions", "payment_bankart", "sync_transactions"},
        {"delivery_orders", "delivery_orders", "sync_delivery_orders"},
    };
    struct Case
    {
        const char* value;
        bool on;
    };
    // Spaces around a number are allowed, so " 3 " is on, while trailing letters spoil it, so "1x"
    // is off. "0.0" reads as 0 and is off like "0".
    const QList<Case> cases = {{"1", true},    {"2", true},  {"-1", true},   {" 3 ", true},
                               {"0.5", true},  {"0", false}, {"0.0", false}, {"", false},
                               {"yes", false}, {"1x", false}};
    QStringList types;
    for (const Gate& g : gates) {
        types << g.type;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("value \"") + c.value + "\"");
        for (const Gate& g : gates) {
            Settings::_writeLocalSettings(g.key, c.value);
        }
        // Held at 0 so that the transactions follow "payment_bankart" alone. With this switch on
        // they would run in the "off" cases too.
        Settings::_writeLocalSettings("payment_moneta", "0");
        const Run r = sync(types);
        ASSERT_EQ(r.finalType(), "syncComplete") << r.statuses().join("\n").toStdString();
        for (const Gate& g : gates) {
            EXPECT_EQ(r.texts().contains(LangPack::tr(g.statusKey)), c.on) << g.type;
        }
    }

    // Either payment switch lets the transactions run.
    Settings::_writeLocalSettings("payment_bankart", "0");
    Settings::_writeLocalSettings("payment_moneta", "2");
    const Run r = sync({"transactions"});
    ASSERT_EQ(r.finalType(), "syncComplete");
    EXPECT_TRUE(r.texts().contains(LangPack::tr("sync_transactions")));
}

TEST_F(SyncRunTest, ErrorsCarryTheirNumberAfterTheirText)
{
    struct Case
    {
        const char* name;
        // Gets the test itself, since `fault()` belongs to the fixture. It runs after the fixture
        // was set up afresh, so its change reaches the simulator and settings this case uses.
        std::function<void(SyncRunTest&)> arrange;
        QStringList types;
        QString final;
        int error;
        QString lastText;
    };
    const QList<Case> cases = {
        {"fiscal year missing",
         [](SyncRunTest& t) { t.fault("get_settings", "fyear0"); },
         {"settings", "employees"},
         "syncError",
         3,
         "Financial year missing!"},
        {"newer version",
         [](SyncRunTest& t) { t.fault("get_settings", "new_version", "2.0"); },
         {"settings"},
         "syncError",
         4,
         "There is new app version available. Please update!"},
        {"sign-in not JSON",
         [](SyncRunTest& t) { t.fault("connect", "not_json"); },
         {"employees"},
         "syncError",
         2,
         "Data received in unknown format!"},
        {"request failed",
         [](SyncRunTest& t) { t.fault("get_employees", "drop"); },
         {"employees"},
         "syncError",
         2,
         "Something went wrong. Sync failed!"},
        {"sign-in refused",
         [](SyncRunTest&) { Settings::_writeLocalEncryptedSettings("pass", "wrong"); },
         {"employees"},
         "syncAuthError",
         0,
         "Authorization failed!"},
        {"request refused",
         [](SyncRunTest& t) { t.fault("get_employees", "refuse"); },
         {"employees"},
         "syncAuthError",
         0,
         "Authorization failed!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh fixture, or an earlier fault, the wrong password or a finished
        // sign-in would carry over. GoogleTest has already called `SetUp()` once and calls
        // `TearDown()` after the body, so this order keeps the calls paired.
        TearDown();
        SetUp();
        const QString settingsBefore = Settings::text("doc_last_number", "<none>");
        c.arrange(*this);
        const Run r = sync(c.types);
        EXPECT_EQ(r.finalType(), c.final);
        EXPECT_EQ(r.error(), c.error);
        ASSERT_FALSE(r.texts().isEmpty());
        EXPECT_EQ(r.texts().last(), c.lastText);
        EXPECT_FALSE(Sync::_syncInProgress());
        // Errors 3 and 4 come from the settings reply itself: its number must not have been
        // stored, and the "employees" behind it in the first case must not have been asked for.
        if (c.error == 3 || c.error == 4) {
            EXPECT_EQ(Settings::text("doc_last_number", "<none>"), settingsBefore);
            EXPECT_FALSE(m_sim->actions().contains("get_employees"));
        }
    }
}

TEST_F(SyncRunTest, NoConnectionIsErrorOneWithoutASignIn)
{
    // Nothing listens on this port, so the connection check itself fails. A 0 would mean that no
    // port was found, and the test stops there.
    const quint16 port = closedLoopbackPort();
    ASSERT_NE(port, 0);
    Settings::_writeLocalSettings("backoffice_url",
                                  QStringLiteral("https://127.0.0.1:%1/zelvik-pos/").arg(port));
    const Run r = sync({"employees"});
    EXPECT_EQ(r.finalType(), "syncError");
    EXPECT_EQ(r.error(), 1);
    EXPECT_EQ(r.texts().last(),
              "An error occurred during connection! Check for internet connectivity...");
}

TEST_F(SyncRunTest, ACallerDroppedDuringARunNeverTakesItsEnd)
{
    // Each caller listens before its call and acts only on its own run's final event.
    struct Caller
    {
        // Stays -1 until `_exec` has returned, which lets the listener take an event raised inside
        // the call as the caller's own although the number is not known yet.
        int run = -1;
        bool refused = false;
        QStringList taken;
    };
    Caller a, b;
    auto listen = [](Caller& c, const void* key) {
        for (const char* type :
             {"syncComplete", "syncError", "syncAuthError", "syncAlreadyRunning"}) {
            // `c` is held by reference, so both callers must outlive their listeners; `type` is
            // copied because the loop variable moves on.
            Sync::addEventListener(type, key, [&c, type](const CustomEvent& e) {
                // A refusal is raised inside the refused call, while that caller's `run` is still
                // -1. Caller `a` already has its number by then and ignores the refusal of `b`.
                if (QLatin1String(type) == QLatin1String("syncAlreadyRunning")) {
                    if (c.run < 0) {
                        c.refused = true;
                    }
                    return;
                }
                // After its refusal `b.run` is 0, which no started run carries, so the end of
                // `a`'s run matches `a` alone.
                if (c.run < 0 || e.params().value("run").toInt() == c.run) {
                    c.taken << QString::fromLatin1(type);
                }
            });
        }
    };
    listen(a, &a);
    a.run = Sync::_exec({"employees"});
    listen(b, &b);
    b.run = Sync::_exec({"employees"});
    EXPECT_GT(a.run, 0);
    EXPECT_EQ(b.run, 0);
    EXPECT_TRUE(b.refused);
    testloop::runUntil([&] { return !a.taken.isEmpty(); }, 30000);
    EXPECT_EQ(a.taken, QStringList{"syncComplete"});
    EXPECT_TRUE(b.taken.isEmpty());
    // The listeners refer to locals of this test and have to go before it returns.
    Sync::removeAllListeners(&a);
    Sync::removeAllListeners(&b);
}

TEST_F(SyncRunTest, AHandlerOfTheFinalEventStartsTheNextRun)
{
    int second = 0;
    int first = 0;
    Sync::addEventListener("syncComplete", this, [&](const CustomEvent& e) {
        // Without this comparison the second run's own "syncComplete" would start a third run, and
        // so on.
        if (e.params().value("run").toInt() == first) {
            second = Sync::_exec({"employees"});
        }
    });
    EventRecorder rec(Sync::dispatcher(), kSyncEvents);
    first = Sync::_exec({"employees"});
    // `second` stays 0 until the handler has run, and also if its call is refused, so the wait
    // ends only when the nested run was accepted and has finished.
    testloop::runUntil([&] { return second > 0 && !Sync::_syncInProgress(); }, 30000);
    Sync::removeAllListeners(this);
    EXPECT_GT(second, first);
    // A run must already count as over when its final event is raised; otherwise the handler's
    // call would be refused here.
    EXPECT_EQ(rec.count("syncAlreadyRunning"), 0);
    EXPECT_EQ(rec.count("syncComplete"), 2);
}

} // namespace

/*
 * Checks where a start-up ends for given stored settings and a given simulator fault: on the
 * overlay with certain buttons, on the activation screen or on the PIN screen. Most tests start
 * the simulator with its switches, seed credentials and synchronisation settings, call startMain()
 * and pump() until an ending shows, then compare the screen, the settings or the simulator's list
 * of requests. The seeds must be written before startMain(), which decides from them whether to
 * synchronise and what to offer. The type list test needs no start at all, as it only reads
 * settings.
 */
#include "ShellAppFixture.h"

#include <QJsonObject>

// The start-up synchronisation's answers to each failure, through the simulator's switches.
namespace {

// One start-up: the first fields are its conditions, the others what the user should then see. The
// initialisers below are positional, so the order of the fields matters.
struct FailureCase
{
    const char* name;
    QStringList simArgs;
    bool lastDate; // synchronised before
    bool forced;   // a forced list pending
    // Visibility expected of the three overlay buttons. With all of them and launches false, the
    // start-up has to stay on the overlay without a way on.
    bool retry, cancel, update;
    bool launches; // the PIN screen shows without a choice (offline)
    // A key of the language pack, not the text itself; it is translated while the test runs.
    const char* text;
};

// The lost connection shows the rule best. Never synchronised gives Retry only, as there is no
// data to work with; synchronised before with a forced list pending adds Cancel; synchronised
// before with nothing forced goes on to the PIN screen unasked. A missing financial year differs
// in the last case: it still stops with Retry.
const QList<FailureCase> kCases = {
    {"no_connection_never_synced",
     {"--fault", "check_connection=drop"},
     false,
     false,
     true,
     false,
     false,
     false,
     "loading_no_connection"},
    {"no_connection_forced",
     {"--fault", "check_connection=drop"},
     true,
     true,
     true,
     true,
     false,
     false,
     "loading_no_connection"},
    {"no_connection_offline",
     {"--fault", "check_connection=drop"},
     true,
     false,
     false,
     false,
     false,
     true,
     "loading_no_connection"},
    {"no_financial_year",
     {"--fault", "get_settings=fyear0"},
     true,
     false,
     true,
     false,
     false,
     false,
     "sync_fy_missing"},
    {"no_financial_year_forced",
     {"--fault", "get_settings=fyear0"},
     true,
     true,
     true,
     true,
     false,
     false,
     "sync_fy_missing"},
    {"new_version",
     {"--fault", "get_settings=new_version"},
     true,
     false,
     false,
     false,
     true,
     false,
     "sync_update_avail"},
    {"data_error",
     {"--fault", "get_settings=not_json"},
     true,
     false,
     false,
     false,
     false,
     false,
     "sync_error"},
};

} // namespace

TEST_F(ShellApp, StartupSyncFailuresOfferWhatTheTableSays)
{
    for (const FailureCase& c : kCases) {
        // Names the row in failure messages, since all rows share the same lines.
        SCOPED_TRACE(c.name);
        // Each row needs an untouched fixture. The framework's own SetUp() and TearDown() close
        // the chain at both ends, so the calls stay paired.
        TearDown();
        SetUp();
        startSim(c.simArgs);
        seedActivated();
        if (c.lastDate) {
            Settings::_writeLocalSettings("sync_last_date", "2026-03-01");
        }
        if (c.forced) {
            Settings::_writeLocalSettings("sync_force", "1");
            Settings::_writeLocalSettings("sync_force_types", "articles");
        }
        startMain();
        // Ends on buttons, on the PIN screen or on the expected text alone, because the data error
        // row shows no button to wait for. The result is kept and asserted after the branch below.
        const bool ended = pump(
            [&] {
                // Looked up anew on each pass, as the language pack may not be loaded at first. An
                // empty translation is not compared, or an overlay without text would count as the
                // ending.
                const QString expected = LangPack::tr(c.text);
                return overlayHasButtons() || pinShown() ||
                       (!expected.isEmpty() && main->preload()->firstLine()->text() == expected);
            },
            45000);
        // That nothing more appears can only be shown by waiting, so two seconds pass before the
        // buttons and the PIN screen are found absent.
        if (!c.retry && !c.cancel && !c.update && !c.launches) {
            // The start-up ends on the overlay with the step's text.
            settle(2000);
            EXPECT_FALSE(overlayHasButtons());
            EXPECT_FALSE(pinShown());
            EXPECT_TRUE(main->preload()->isVisible());
        }
        ASSERT_TRUE(ended);
        // The text can end the wait above before the buttons are visible, so they are given time
        // before being read.
        settle(1200);
        Preload* p = main->preload();
        EXPECT_EQ(p->retryButton()->isVisible(), c.retry);
        EXPECT_EQ(p->cancelButton()->isVisible(), c.cancel);
        EXPECT_EQ(p->updateButton()->isVisible(), c.update);
        EXPECT_EQ(pinShown(), c.launches);
        // Once the PIN screen has launched, the overlay's last text is of no interest and is not
        // compared.
        if (!c.launches) {
            EXPECT_EQ(p->firstLine()->text(), LangPack::tr(c.text))
                << p->firstLine()->text().toStdString();
        }
        if (c.retry && c.cancel) {
            EXPECT_GT(p->retryButton()->x(), p->cancelButton()->x()) << "Retry right, Cancel left";
        }
    }
}

TEST_F(ShellApp, CancelGoesOfflineAndKeepsTheForcedList)
{
    startSim({"--fault", "check_connection=drop"});
    seedActivated();
    Settings::_writeLocalSettings("sync_last_date", "2026-03-01");
    Settings::_writeLocalSettings("sync_force", "1");
    Settings::_writeLocalSettings("sync_force_types", "all");
    startMain();
    // Cancel is offered because there is both an earlier synchronisation and a forced list;
    // without the date seeded above only Retry would appear.
    ASSERT_TRUE(pump([&] { return main->preload()->cancelButton()->isVisible(); }, 45000));
    tap(main->preload()->cancelButton());
    ASSERT_TRUE(pump([&] { return pinShown(); }));
    // Going offline must not use up the request: the forced list stays pending, and the date still
    // tells of the last real synchronisation.
    EXPECT_EQ(Settings::text("sync_force"), "1");
    EXPECT_EQ(Settings::text("sync_force_types"), "all");
    EXPECT_EQ(Settings::text("sync_last_date"), "2026-03-01");
}

TEST_F(ShellApp, RetryRunsTheSynchronisationAgainUntilItSucceeds)
{
    startSim({"--fault", "check_connection=drop"});
    seedActivated();
    startMain();
    ASSERT_TRUE(pump([&] { return main->preload()->retryButton()->isVisible(); }, 45000));
    settle(1200);
    EXPECT_FALSE(main->preload()->cancelButton()->isVisible());
    EXPECT_FALSE(pinShown()) << "never synchronised: the PIN screen is out of reach";
    // The fault is lifted in the running simulator while the shell stays as it is, so success can
    // only come from the Retry tap starting a new run.
    sim->admin("/admin/faults/clear");
    tap(main->preload()->retryButton());
    ASSERT_TRUE(pump([&] { return pinShown(); }, 45000));
    EXPECT_FALSE(Settings::text("sync_last_date").isEmpty());
}

TEST_F(ShellApp, RefusedSignInOpensActivationWithTheStoredValues)
{
    // The simulator now expects another password than the one seeded, as if it had been changed
    // elsewhere.
    startSim({"--password", "changed"});
    seedActivated();
    startMain();
    ASSERT_TRUE(pump(
        [&] { return screenActivate() && screenActivate()->currentSlide() == "activate"; }, 45000));
    ScreenActivate* act = screenActivate();
    EXPECT_EQ(act->request().value("msg").toInt(), 1);
    // All three stored values are put back into the inputs, so the user only has to correct the
    // one that no longer fits.
    EXPECT_EQ(act->input("act_username_input")->_getInputValue(), BackofficeSim::demoUser());
    EXPECT_EQ(act->input("act_password_input")->_getInputValue(), BackofficeSim::demoPassword());
    EXPECT_EQ(act->input("act_code_input")->_getInputValue(), BackofficeSim::demoCode());
}

TEST_F(ShellApp, TypeListFollowsTheForcedListThenBootAutosync)
{
    struct Row
    {
        QString force, types, autosync;
        QStringList expected;
    };
    // A forced list wins over autosync and is split at the bar: articles|partners gives two types,
    // and all stands for the full set. A forced flag with an empty list falls back to autosync, so
    // it gives the full set or nothing. With the flag at 0 the stored types are ignored, which is
    // why the fifth row is empty although it names articles.
    const QList<Row> rows = {
        {"1", "articles|partners", "1", {"articles", "partners"}},
        {"1", "all", "0", ScreenMain::kFullTypes},
        {"1", "", "1", ScreenMain::kFullTypes},
        {"1", "", "0", {}},
        {"0", "articles", "0", {}},
        {"0", "", "1", ScreenMain::kFullTypes},
    };
    for (const Row& r : rows) {
        // All three settings are written for each row, so nothing carries over from the row
        // before.
        Settings::_writeLocalSettings("sync_force", r.force);
        Settings::_writeLocalSettings("sync_force_types", r.types);
        Settings::_writeLocalSettings("boot_autosync", r.autosync);
        EXPECT_EQ(ScreenMain::typeList(), r.expected)
            << r.force.toStdString() << " " << r.types.toStdString();
    }
}

TEST_F(ShellApp, OnlyTheSettingsPassRunsWithoutAutosyncAndTheDateIsWritten)
{
    startSim({"--set", "boot_autosync=0"});
    seedActivated();
    startMain();
    ASSERT_TRUE(pump([&] { return pinShown(); }, 45000));
    // The date is written although no data types were fetched: a settings pass alone counts as a
    // synchronisation.
    EXPECT_EQ(Settings::text("sync_last_date"), "2026-03-14");
    // The simulator's record of requests shows what was really asked for, independent of what the
    // shell displays.
    EXPECT_FALSE(sim->actions().contains("get_employees"));
    EXPECT_TRUE(sim->actions().contains("get_settings"));
}

TEST_F(ShellApp, MissingCredentialsOpenTheWelcomeSlideWithoutSynchronising)
{
    startSim();
    Settings::_writeLocalSettings("device_lang", "en");
    // A user name without password and code is an incomplete set and is treated like having no
    // credentials.
    Settings::_writeLocalEncryptedSettings("user", BackofficeSim::demoUser());
    startMain();
    ASSERT_TRUE(pump([&] { return screenActivate() != nullptr; }));
    EXPECT_EQ(screenActivate()->currentSlide(), "welcome");
    // Time for a stray request to reach the simulator before its list is declared empty.
    settle(300);
    EXPECT_TRUE(sim->actions().isEmpty()) << "the synchroniser is never started";
}

TEST_F(ShellApp, ALaterRunNeverLaunchesAgain)
{
    // Without shifts the PIN leads straight to the invoice slide, with no dialog in between.
    startSim({"--set", "shifts=0", "--set", "boot_autosync=0"});
    seedActivated();
    // Autosync is off, so employees are forced; otherwise they would not be fetched and the PIN
    // below would match nobody.
    Settings::_writeLocalSettings("sync_force", "1");
    Settings::_writeLocalSettings("sync_force_types", "employees");
    startMain();
    ASSERT_TRUE(pump([&] { return pinShown(); }, 45000));
    typePin("1111");
    ASSERT_TRUE(pump([&] { return screenMain()->_slideCurrent == "invoice"; }));
    // Attached before the run starts, so that an early ending is not missed.
    EventRecorder rec(Sync::dispatcher(), {"syncComplete", "syncError"});
    const int run = Sync::_exec({"settings"});
    ASSERT_GT(run, 0);
    // Either ending will do, as the test is about how the main screen reacts and not about the
    // run's success.
    ASSERT_TRUE(pump([&] { return rec.count("syncComplete") + rec.count("syncError") > 0; }));
    // Gives the main screen time to react wrongly to the event before it is found unchanged.
    settle(300);
    EXPECT_EQ(screenMain()->_slideCurrent, "invoice")
        << "the main screen acts on its own runs only";
    // The employee is still logged in, so the run did not lead back to the PIN screen.
    EXPECT_EQ(user().value("name"), "Marko");
}

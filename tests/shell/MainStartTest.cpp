/*
 * Starts Main through the ShellApp fixture with different stored settings, systems and window
 * sizes, and checks the state, stored values and screens it arrives at. Settings are written
 * before startMain so that the start finds them. A test that needs several starts rebuilds the
 * fixture between them with TearDown and SetUp.
 */
#include "ShellAppFixture.h"

#include "shell/Keyboards/KeyboardNormal.h"
#include "shell/MovieMonitor.h"
#include "shell/ScreenLangs.h"
#include "shell/ScreenRequest.h"

#include <QDir>

// Main's start-up order, language, scale, keyboards and screen host.
TEST_F(ShellApp, StoredLanguageSkipsTheLanguageScreenAndIsWrittenBack)
{
    // The "de" row covers a language that is not offered: the start falls back to "en", and the
    // stored setting is corrected to match.
    struct Row
    {
        const char* stored;
        const char* lang;
        const char* loading;
    };
    for (const Row& r : {Row{"pl", "pl", "Ładowanie..."}, Row{"de", "en", "Loading..."},
                         Row{"si", "si", "Nalagam..."}}) {
        // GoogleTest has already called SetUp before the body, so a round first tears down and
        // then sets up. The fixture of the last round is left for GoogleTest to tear down.
        TearDown();
        SetUp();
        Settings::_writeLocalSettings("device_lang", r.stored);
        startMain();
        ASSERT_TRUE(pump([&] { return main->state() != Main::State::Constructed; }));
        EXPECT_EQ(main->langs(), nullptr) << "no language screen with a stored language";
        EXPECT_EQ(GlobalStore::text(GlobalStore::LANG), r.lang);
        EXPECT_EQ(Settings::text("device_lang"), r.lang);
        EXPECT_EQ(main->preload()->firstLine()->text().trimmed(), QString::fromUtf8(r.loading));
    }
}

TEST_F(ShellApp, DatabaseThatWillNotOpenStopsOnTheOverlay)
{
    // Makes a directory where the database file belongs, which SQLite can't open as a database.
    QDir().mkpath(dir->file("data.db"));
    seedActivated();
    startMain();
    ASSERT_TRUE(pump([&] { return main->state() == Main::State::Stopped; }));
    // Waits on after the stop, so that a late message, button or screen would be caught by the
    // checks below.
    settle(1500);
    EXPECT_EQ(main->preload()->firstLine()->text(), Main::SQL_INITIALIZE_ERROR);
    EXPECT_EQ(main->preload()->secondLine()->text(), "");
    EXPECT_FALSE(overlayHasButtons());
    EXPECT_TRUE(main->preload()->isVisible());
    EXPECT_EQ(main->currentScreen(), nullptr);
}

TEST_F(ShellApp, ScaleFollowsTheSystemClassAndZoom)
{
    Settings::_writeLocalSettings("device_lang", "en");
    startMain(OsInfo::Linux, QSize(1920, 1080));
    ASSERT_TRUE(pump([&] { return main->state() != Main::State::Constructed; }));
    EXPECT_DOUBLE_EQ(GlobalStore::rescaleRatio(), 1.8);
    // The stage width is the window width divided by the ratio: 1920 / 1.8 = 1066.67.
    EXPECT_NEAR(GlobalStore::rescaleStageWidth(), 1066.67, 0.01);

    TearDown();
    SetUp();
    Settings::_writeLocalSettings("device_lang", "en");
    Settings::_writeLocalSettings("zoom", "120");
    startMain(OsInfo::Windows, QSize(1400, 900), false);
    ASSERT_TRUE(pump([&] { return main->state() != Main::State::Constructed; }));
    // The ratio here equals the zoom as a fraction, 120 / 100.
    EXPECT_DOUBLE_EQ(GlobalStore::rescaleRatio(), 1.2);
}

TEST_F(ShellApp, TextKeyboardOnWindowsOnly)
{
    struct Row
    {
        QString os;
        const char* hide;
        // inUse means registered as VKEYBOARD_NORMAL, held means kept under
        // VKEYBOARD_NORMAL_HIDDEN. The second row separates the two: with the hide setting on, the
        // keyboard still exists but is not offered for use.
        bool inUse, held;
    };
    for (const Row& r :
         {Row{OsInfo::Windows, "0", true, true}, Row{OsInfo::Windows, "1", false, true},
          Row{OsInfo::Linux, "0", false, false}, Row{OsInfo::MacOS, "0", false, false}}) {
        TearDown();
        SetUp();
        Settings::_writeLocalSettings("device_lang", "en");
        Settings::_writeLocalSettings("hide_virtual_keyboard", r.hide);
        startMain(r.os, QSize(960, 720), false);
        ASSERT_TRUE(pump([&] { return main->state() != Main::State::Constructed; }));
        EXPECT_EQ(GlobalStore::object(GlobalStore::VKEYBOARD_NORMAL) != nullptr, r.inUse)
            << r.os.toStdString() << r.hide;
        EXPECT_EQ(GlobalStore::object(GlobalStore::VKEYBOARD_NORMAL_HIDDEN) != nullptr, r.held);
        EXPECT_EQ(main->keyboard() != nullptr, r.held) << "removed from the display elsewhere";
    }
}

TEST_F(ShellApp, ScreenSwitchWaitsForTheOverlayOnlyWhileItIsClosed)
{
    startSim({"--set", "boot_autosync=0"});
    seedActivated();
    startMain();
    ASSERT_TRUE(pump([&] { return pinShown(); }, 45000));
    // Kept for comparing addresses only. The switch below releases this screen, so the pointer
    // must not be followed afterwards.
    ShellScreen* before = main->currentScreen();
    EXPECT_EQ(GlobalStore::object(GlobalStore::SCREEN_CURRENT), before);

    main->loadScreen(ScreenRequest::activate("register", true));
    // Checked with no event processing in between, so this sees the state that loadScreen itself
    // leaves behind.
    EXPECT_EQ(main->currentScreen(), before) << "the old screen stays while the overlay fades in";
    EXPECT_TRUE(main->preload()->_screenOpened());
    ASSERT_TRUE(pump([&] { return main->currentScreen() != before; }));
    EXPECT_EQ(screenActivate()->currentSlide(), "register");
    EXPECT_EQ(GlobalStore::object(GlobalStore::OPTIONS_MENU), nullptr);
    EXPECT_FALSE(SyncSocketServer::isListening()) << "the released main screen stopped the server";

    // Without a type (or with the overlay open) the switch is at once.
    ShellScreen* second = main->currentScreen();
    main->loadScreen(ScreenRequest::activate("welcome", false));
    // No pump before this check: the new screen has to be in place when loadScreen returns.
    EXPECT_NE(main->currentScreen(), second);
    EXPECT_EQ(screenActivate()->currentSlide(), "welcome");
    // A screen added later must still lie beneath the overlay, or the overlay could no longer
    // cover it.
    EXPECT_LT(main->currentScreen()->zValue(), main->preload()->zValue());
}

TEST_F(ShellApp, DevelopmentMonitorOnlyWhenSwitchedOn)
{
    Settings::_writeLocalSettings("device_lang", "en");
    Main::_app_debug = true;
    startMain();
    ASSERT_TRUE(pump([&] { return main->currentScreen() != nullptr; }));
    // The flag is static and outlives the fixture, so it is put back for the tests that follow.
    // The monitor exists by now and stays.
    Main::_app_debug = false;
    auto* monitor = main->stage()->root()->findByName("movie_monitor_mc");
    ASSERT_TRUE(monitor);
    // Gives the monitor a little over a second to write its text before it is read.
    settle(1100);
    // The cast is unchecked; the name looked up above is all that ties this object to the
    // MovieMonitor type.
    EXPECT_TRUE(static_cast<MovieMonitor*>(monitor)->text().contains("FPS"));
}

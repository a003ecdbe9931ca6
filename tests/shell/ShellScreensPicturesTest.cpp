/*
 * Runs the whole shell against the simulator, brings it to a chosen screen and saves what its
 * stage shows. A round begins with again(), which rebuilds the fixture and starts a simulator;
 * stored values are then seeded, startMain() launches the shell, pump() waits for a screen to
 * appear and save() writes the picture. Seeding has to fall between again() and startMain(),
 * because the start-up path is chosen from those values. Within a round the pictures build on each
 * other, so changing one step alters the ones after it.
 */
#include "ShellAppFixture.h"

#include "shell/CashDepositDialog.h"
#include "shell/Keyboards/KeyboardNormal.h"
#include "shell/Keyboards/KeyboardNumeric.h"
#include "shell/ScreenLangs.h"
#include "shell/ShiftDialog.h"
#include "support/SceneRenderer.h"

#include <QDir>
#include <QFileInfo>

// Pictures of the shell's screens for people to look at, under the build folder's screens/, at
// the design size and on a Linux stage of 1920 x 1080 (ratio 1.8).
namespace {

struct Size
{
    const char* suffix;
    QSize pixels;
};
const QList<Size> kSizes{{"960x720", QSize(960, 720)}, {"1920x1080", QSize(1920, 1080)}};

} // namespace

class ShellScreensPictures : public ShellApp
{
protected:
    void save(const QString& name, const Size& s)
    {
        // Gives running transitions time to end, so that callers can save straight after a tap or
        // a slide change.
        settle(700);
        const QString path = SceneRenderer::saveStage(
            *main->stage(), QStringLiteral("shell_%1_%2").arg(name, s.suffix));
        // Leaves only this helper when nothing was written; the calling test continues with its
        // next screen.
        ASSERT_FALSE(path.isEmpty());
        EXPECT_GT(QFileInfo(path).size(), 2000);
    }
    // Gives each round a new fixture inside a single test. The calls stay paired: the first
    // TearDown() answers the framework's own SetUp(), and the framework's final TearDown() answers
    // the last SetUp() made here.
    void again(const QStringList& simArgs = {})
    {
        TearDown();
        SetUp();
        if (!simArgs.isEmpty() || true) {
            startSim(simArgs);
        }
    }
};

TEST_F(ShellScreensPictures, LanguagesAndActivation)
{
    for (const Size& s : kSizes) {
        for (const QString& os : {OsInfo::Linux, OsInfo::IOS}) {
            again();
            startMain(os, s.pixels);
            // langs() can still be null while the shell starts, so it is tested before it is used.
            ASSERT_TRUE(pump([&] { return main->langs() && main->langs()->isVisible(); }));
            // This name carries no system tag, so saving it in the iOS round as well would
            // overwrite the Linux picture.
            if (os == OsInfo::Linux) {
                save("languages", s);
            }
            tap(main->langs()->button("en"));
            // The activation screen can exist while the overlay still covers it, so both
            // conditions are needed for a usable picture.
            ASSERT_TRUE(pump([&] { return screenActivate() && !main->preload()->isVisible(); }));
            const QString tag = os == OsInfo::IOS ? "_ios" : "";
            save("activate_welcome" + tag, s);
            screenActivate()->_switchSlide("activate");
            save("activate_activate" + tag, s);
            // The registration pictures are taken in the Linux round only, and their names have no
            // tag either.
            if (os == OsInfo::IOS) {
                continue;
            }
            ScreenActivate* act = screenActivate();
            act->_switchSlide("register");
            act->input("register_name_input")->_setInputValue("Mojca Kranjc");
            act->input("register_company_input")->_setInputValue("Pekarna Kranjc");
            act->input("register_email_input")->_setInputValue("mojca@pekarna.example");
            save("activate_register", s);
            tap(act->button("register_register_button"));
            ASSERT_TRUE(pump([&] { return act->successDialog()->isVisible(); }));
            save("activate_register_success", s);
        }
    }
}

TEST_F(ShellScreensPictures, OverlayButtonsAndSqlError)
{
    for (const Size& s : kSizes) {
        // A device that has never synchronised and finds no connection is offered Retry alone,
        // which is the first picture. The other button combinations are then set by hand on the
        // same overlay.
        again({"--fault", "check_connection=drop"});
        seedActivated();
        startMain(OsInfo::Linux, s.pixels);
        ASSERT_TRUE(pump([&] { return overlayHasButtons(); }, 45000));
        save("overlay_retry", s);
        main->preload()->_buttonsShow(true, true);
        save("overlay_retry_cancel", s);
        // Retry and Cancel are taken away first so that Update stands alone, as it does when a new
        // version is reported.
        main->preload()->_buttonsShow(false, false);
        main->preload()->_changeLoadText(LangPack::tr("sync_update_avail"));
        main->preload()->_buttonUpdateShow();
        save("overlay_update", s);

        // A new round without the connection fault, so that the database is the only thing that
        // fails.
        again();
        QDir().mkpath(dir->file("data.db")); // a data.db that will not open
        seedActivated();
        startMain(OsInfo::Linux, s.pixels);
        ASSERT_TRUE(pump([&] { return main->state() == Main::State::Stopped; }));
        EXPECT_EQ(main->preload()->firstLine()->text(), Main::SQL_INITIALIZE_ERROR);
        save("overlay_sql_error", s);
    }
}

TEST_F(ShellScreensPictures, PinScreenAndDialogs)
{
    for (const Size& s : kSizes) {
        again({"--set", "device_msg=Blagajna 1 · Kavarna Center"});
        seedActivated();
        startMain(OsInfo::Linux, s.pixels);
        ASSERT_TRUE(pump([&] { return pinShown(); }, 60000));
        // Half of the PIN, so the picture shows a partly filled entry. The two digits typed after
        // it complete 1234 and log in.
        typePin("12");
        save("pin", s);
        typePin("34");
        ShiftDialog* shift = screenMain()->_shiftDialog;
        ASSERT_TRUE(pump([&] { return shift->_dialogOpened(); }));
        save("shift_open", s);
        // The keypad opens together with the shift dialog, so it is put away before the dialog is
        // hidden and shown in its other form.
        screenMain()->keypad()->_hide();
        shift->_hide(true);
        // Set while the dialog is hidden, because the following _show() is to present an already
        // open shift for closing.
        shift->_setShiftId(5);
        shift->_show();
        save("shift_close", s);
        screenMain()->keypad()->_hide();
        shift->_hide(true);
        screenMain()->_cashDepositDialog->_show();
        save("deposit", s);
    }
}

TEST_F(ShellScreensPictures, TextKeyboardLayouts)
{
    for (const Size& s : kSizes) {
        again();
        // With a language stored the shell skips the language screen, so the wait below goes
        // straight to activation.
        Settings::_writeLocalSettings("device_lang", "en");
        startMain(OsInfo::Windows, s.pixels, false); // at its size, not maximised
        ASSERT_TRUE(pump([&] { return screenActivate() && !main->preload()->isVisible(); }));
        screenActivate()->_switchSlide("activate");
        KeyboardNormal* k = main->keyboard();
        ASSERT_TRUE(k);
        tap(screenActivate()->input("act_username_input"));
        // Time for the keyboard to slide in before its keys are tapped.
        settle(700);
        ASSERT_TRUE(k->isOpen());
        tap(k->key("layout1_key_03"));
        save("keyboard_letters", s);
        // Shift stays on for this picture, and the symbols layout is then reached from the shifted
        // letters.
        tap(k->key("layout1_key_lshift"));
        save("keyboard_letters_shift", s);
        tap(k->key("layout1_key_layoutchange"));
        save("keyboard_symbols", s);
    }
}

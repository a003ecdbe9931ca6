/*
 * Walks one fresh installation through language choice, two refused sign-ins, an accepted one, the
 * full synchronisation, PIN entry and the opening of a shift. Each stage starts from what the one
 * before left in the inputs, the settings and the database, so the steps cannot be reordered.
 * pump() waits for what arrives later, such as a reply from the simulator, and settle() lets time
 * pass before the next input; expectations that directly follow a tap hold without waiting.
 * Assertions that stop the test guard the lines that could not run without their result.
 */
#include "ShellAppFixture.h"

#include "shell/Keyboards/KeyboardNumeric.h"
#include "shell/ScreenLangs.h"
#include "shell/ShiftDialog.h"

// A new device from its very first start to a logged-in employee, against the simulator.
TEST_F(ShellApp, FirstStartChoosesLanguageActivatesSynchronisesAndLogsIn)
{
    startSim();
    startMain();
    ASSERT_TRUE(pump([&] { return main->langs() && main->langs()->isVisible(); }));
    EXPECT_FALSE(main->preload()->isVisible()) << "the language screen comes before the overlay";
    EXPECT_EQ(main->state(), Main::State::Languages);

    tap(main->langs()->button("en"));
    // Checked without pumping: the choice is stored and the overlay opened within the tap itself.
    EXPECT_EQ(Settings::text("device_lang"), "en");
    EXPECT_TRUE(main->preload()->_screenOpened());
    EXPECT_EQ(main->preload()->firstLine()->text(), "Loading...");

    // No credentials: the activation screen's welcome slide.
    ASSERT_TRUE(
        pump([&] { return screenActivate() && screenActivate()->currentSlide() == "welcome"; }));
    // The slide is already chosen while the overlay may still cover it, and the tap below needs it
    // uncovered.
    ASSERT_TRUE(pump([&] { return !main->preload()->isVisible(); }));
    ScreenActivate* act = screenActivate();
    tap(act->button("welcome_activate_button"));
    ASSERT_EQ(act->currentSlide(), "activate");

    CustomLoginInput* user = act->input("act_username_input");
    CustomLoginInput* pass = act->input("act_password_input");
    CustomLoginInput* code = act->input("act_code_input");
    EXPECT_TRUE(pass->inputField()->isPassword());

    // A wrong password: emptied and marked.
    user->_setInputValue(BackofficeSim::demoUser());
    pass->_setInputValue("wrong");
    code->_setInputValue("demo2026");
    tap(act->button("act_activate_button"));
    // Frame 3 is the field's error look. It comes only after the simulator has answered, hence the
    // wait.
    ASSERT_TRUE(pump([&] { return pass->currentFrame() == 3; }));
    EXPECT_EQ(pass->_getInputValue(), "");
    EXPECT_EQ(code->_getInputValue(), "DEMO2026") << "the code is taken in upper case";
    // The touch block must be lifted after a refusal, or the user could not correct the entry.
    EXPECT_FALSE(main->preventTouch()->isActive());
    settle(600);

    // A wrong code: the code is marked, the password stays.
    pass->_setInputValue(BackofficeSim::demoPassword());
    code->_setInputValue("NOPE1234");
    tap(act->button("act_activate_button"));
    ASSERT_TRUE(pump([&] { return code->currentFrame() == 3; }));
    // Only the field at fault is touched: a wrong password is cleared, but a correct one survives
    // a wrong code.
    EXPECT_EQ(pass->_getInputValue(), BackofficeSim::demoPassword());
    EXPECT_TRUE(Settings::secret("user").isEmpty()) << "nothing is stored on a refusal";
    settle(600);

    // The demo sign-in, code typed in lower case.
    code->_setInputValue("demo2026");
    tap(act->button("act_activate_button"));
    ASSERT_TRUE(pump([&] { return screenMain() != nullptr; }));
    EXPECT_EQ(Settings::secret("user"), BackofficeSim::demoUser());
    EXPECT_EQ(Settings::secret("pass"), BackofficeSim::demoPassword());
    EXPECT_EQ(Settings::text("code"), "DEMO2026");
    EXPECT_EQ(Settings::text("autologout"), "1");
    EXPECT_EQ(Settings::text("autologout_timeout"), "15");
    // Accepting the sign-in orders a full synchronisation. Both values are read now because the
    // synchronisation resets them, as checked further down.
    const bool forcedAll =
        Settings::text("sync_force") == "1" && Settings::text("sync_force_types") == "all";
    EXPECT_TRUE(forcedAll);

    // The start-up synchronisation fetches everything, then the PIN screen.
    ASSERT_TRUE(pump([&] { return pinShown(); }, 60000));
    EXPECT_EQ(Settings::text("sync_force"), "0");
    EXPECT_EQ(Settings::text("sync_force_types"), "");
    EXPECT_EQ(Settings::text("sync_last_date"), "2026-03-14");
    EXPECT_EQ(dbRows("SELECT COUNT(*) AS n FROM employees").value(0).toMap().value("n").toInt(), 3);
    EXPECT_GT(dbRows("SELECT COUNT(*) AS n FROM articles").value(0).toMap().value("n").toInt(), 0);
    EXPECT_TRUE(pin()->hintField()->isVisible());
    EXPECT_EQ(pin()->hintField()->text(), "Default PIN is '1234'.");
    EXPECT_TRUE(SyncSocketServer::isListening()) << "open orders are off in the demo";

    // The manager's PIN; shifts are on in the demo: the open-shift dialog comes first.
    typePin("1234");
    ShiftDialog* shift = screenMain()->_shiftDialog;
    ASSERT_TRUE(pump([&] { return shift->_dialogOpened(); }));
    EXPECT_EQ(GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap().value("name"), "Ana");
    // The user record is shared through the global store, so the PIN must not travel with it.
    EXPECT_FALSE(GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap().contains("pin_num"));
    EXPECT_FALSE(pin()->hintField()->isVisible());
    EXPECT_EQ(Settings::text("first_login"), "1");
    KeyboardNumeric* keypad = screenMain()->keypad();
    // Open alone is not enough: the keypad fades in, and the taps wait until it is fully opaque.
    ASSERT_TRUE(pump([&] { return keypad->isOpen() && keypad->alpha() == 1; }));
    // The keys 5, 0 and 00 enter the digits 5000, which the dialog reads as 50.00: the last two
    // digits are hundredths.
    for (const char* k : {"key_button_5", "key_button_0", "key_button_00"}) {
        tap(keypad->key(k));
    }
    EXPECT_EQ(shift->amount(), 50.0);
    tap(keypad->key("key_button_ok"));
    // Lets the keypad close after its own OK before the dialog's OK button is tapped.
    settle(600);
    tap(shift->okButton());
    ASSERT_TRUE(pump([&] { return screenMain()->_slideCurrent == "invoice"; }));
    const QVariantList shifts = dbRows("SELECT * FROM shifts");
    // Stops here if there is not exactly one shift, as the lines below index the first row.
    ASSERT_EQ(shifts.size(), 1);
    EXPECT_EQ(shifts[0].toMap().value("amount_start").toDouble(), 50.0);
    EXPECT_EQ(shifts[0].toMap().value("employee_title"), "Ana Novak");
    // A shift that has not been closed carries this all-zero end time instead of a null.
    EXPECT_EQ(shifts[0].toMap().value("datetime_end"), "0000-00-00 00:00:00");
    // The dialog keeps the row's id, which ties it to the shift it has just opened.
    EXPECT_EQ(shift->_shiftDbId, shifts[0].toMap().value("id").toLongLong());
    EXPECT_TRUE(screenMain()->_screenInvoice->isVisible());
}

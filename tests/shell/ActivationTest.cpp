/*
 * Runs the application's start, registration and activation against a simulated back office. Apart
 * from the plain e-mail check, a test starts the simulator, writes the settings the start should
 * find, starts the main window and waits until the activation screen is there and the preloader is
 * hidden. It then fills in inputs and taps buttons. Results are read from the screen's fields,
 * from the stored settings and secrets, and from the simulator's record of requests. Replies
 * arrive later than the tap, so they are awaited with `pump`.
 */
#include "ShellAppFixture.h"

#include "shell/ScreenRequest.h"

// The activation screen's registration, navigation and checks, against the simulator.
TEST_F(ShellApp, EmailFormIsCheckedAsWritten)
{
    struct Row
    {
        const char* text;
        bool ok;
    };
    for (const Row& r :
         {Row{"ana@kavarna.si", true}, Row{"ana@Kavarna.si", false}, Row{"ana@kavarna", false},
          Row{"pišite na ana@kavarna.si hvala", true}, Row{"anA@kavarna.si", false},
          Row{"Ana.novak@kavarna.si", true}, Row{"a@b.museum", true}, Row{"", false}}) {
        // `fromUtf8` keeps the "š" of the sentence case intact, and the streamed text tells which
        // case failed.
        EXPECT_EQ(ScreenActivate::emailLooksValid(QString::fromUtf8(r.text)), r.ok) << r.text;
    }
}

// Takes one form through four attempts: empty, malformed address, address in use, accepted. Values
// typed for one attempt stay for the next, so later steps set only the e-mail.
TEST_F(ShellApp, RegistrationStoresTheAccountAndOpensTheMainScreenWithoutAForcedList)
{
    startSim();
    Settings::_writeLocalSettings("device_lang", "en");
    startMain();
    ASSERT_TRUE(pump([&] { return screenActivate() && !main->preload()->isVisible(); }));
    ScreenActivate* act = screenActivate();
    tap(act->button("welcome_trial_button"));
    ASSERT_EQ(act->currentSlide(), "register");

    // Empty fields and a malformed address are marked in order; nothing is sent.
    tap(act->button("register_register_button"));
    // Frame 3 is the marked state of an input. The name is the first field to be marked when all
    // are empty.
    EXPECT_EQ(act->input("register_name_input")->currentFrame(), 3);
    act->input("register_name_input")->_setInputValue("Mojca Kranjc");
    act->input("register_company_input")->_setInputValue("Pekarna Kranjc");
    // Name and company are filled by now, so the e-mail is the next field to fail. The capital
    // after the @ is enough for that; the same address in lower case is accepted further down.
    act->input("register_email_input")->_setInputValue("Mojca@Pekarna.example");
    tap(act->button("register_register_button"));
    EXPECT_EQ(act->input("register_email_input")->currentFrame(), 3);
    EXPECT_FALSE(sim->actions().contains("register"));

    // An address in use: the error names it, nothing is stored.
    act->input("register_email_input")->_setInputValue(BackofficeSim::demoUser());
    tap(act->button("register_register_button"));
    TextField* error = act->field("register_error_mc");
    ASSERT_TRUE(pump([&] { return error->isVisible(); }));
    EXPECT_EQ(error->text(),
              QString("E-mail %1 is already in use!").arg(BackofficeSim::demoUser()));
    EXPECT_TRUE(Settings::secret("user").isEmpty());
    // After a refusal the touch blocker must be gone and the button must carry its normal label
    // again, or the user could not try another address.
    EXPECT_FALSE(main->preventTouch()->isActive());
    EXPECT_EQ(act->button("register_register_button")->label(), "Register");

    act->input("register_email_input")->_setInputValue("mojca@pekarna.example");
    tap(act->button("register_register_button"));
    ASSERT_TRUE(pump([&] { return act->successDialog()->isVisible(); }));
    EXPECT_EQ(Settings::secret("user"), "mojca@pekarna.example");
    EXPECT_FALSE(Settings::secret("pass").isEmpty());
    const QString code = Settings::text("code");
    // The code equals its own upper-case form, so it may hold digits and capitals but no small
    // letters. User and password are kept as secrets, the code as an ordinary setting.
    EXPECT_EQ(code, code.toUpper());
    EXPECT_EQ(code.size(), 8);
    EXPECT_TRUE(act->field("register_success_text_mc")->text().contains("mojca@pekarna.example"));
    EXPECT_TRUE(act->field("register_success_text_mc")->text().contains("podpora@zelvik.example"));

    tap(act->button("register_success_button"));
    ASSERT_TRUE(pump([&] { return screenMain() != nullptr; }));
    // The counterpart is in the iOS test below, where activating an existing account does set
    // `sync_force` to "1".
    EXPECT_NE(Settings::text("sync_force"), "1") << "a registration sets no forced list";
    ASSERT_TRUE(pump([&] { return pinShown(); }, 60000));
}

TEST_F(ShellApp, IosHasNoRegistrationAndKeepsAStoredAutologout)
{
    startSim();
    Settings::_writeLocalSettings("device_lang", "en");
    // Stored before the start so that the test can show that activation leaves an existing choice
    // alone.
    Settings::_writeLocalSettings("autologout", "0");
    startMain(OsInfo::IOS);
    ASSERT_TRUE(pump([&] { return screenActivate() && !main->preload()->isVisible(); }));
    ScreenActivate* act = screenActivate();
    // The same button leads to the "register" slide in the test above; only the system passed to
    // `startMain` differs.
    tap(act->button("welcome_trial_button"));
    ASSERT_EQ(act->currentSlide(), "activate") << "on iOS \"Get started!\" opens the activation";
    EXPECT_FALSE(act->button("act_not_user_button")->isVisible());
    EXPECT_TRUE(act->field("act_text_ios2_mc")->isVisible());
    act->input("act_username_input")->_setInputValue(BackofficeSim::demoUser());
    act->input("act_password_input")->_setInputValue(BackofficeSim::demoPassword());
    act->input("act_code_input")->_setInputValue(BackofficeSim::demoCode());
    tap(act->button("act_activate_button"));
    ASSERT_TRUE(pump([&] { return screenMain() != nullptr; }));
    EXPECT_EQ(Settings::text("autologout"), "0");
    EXPECT_EQ(Settings::text("sync_force"), "1");
}

// Covers two failures one after the other on the same screen: a reply without data, which leaves
// the user on the form, and a dropped connection check, which ends on a fresh welcome slide.
TEST_F(ShellApp, FailedRequestsTakeTheFailedPath)
{
    startSim({"--fault", "activate=no_data"});
    Settings::_writeLocalSettings("device_lang", "en");
    startMain();
    ASSERT_TRUE(pump([&] { return screenActivate() && !main->preload()->isVisible(); }));
    ScreenActivate* act = screenActivate();
    act->_switchSlide("activate");
    CustomLoginInput* pass = act->input("act_password_input");
    act->input("act_username_input")->_setInputValue(BackofficeSim::demoUser());
    pass->_setInputValue(BackofficeSim::demoPassword());
    act->input("act_code_input")->_setInputValue(BackofficeSim::demoCode());
    tap(act->button("act_activate_button"));
    // A failed request marks and empties the password just as a wrong password does, and stores no
    // user.
    ASSERT_TRUE(pump([&] { return pass->currentFrame() == 3; }));
    EXPECT_EQ(pass->_getInputValue(), "") << "a reply without data is a failed request";
    EXPECT_FALSE(main->preventTouch()->isActive());
    EXPECT_TRUE(Settings::secret("user").isEmpty());

    // No connection: to the main screen, which sends the device back to the welcome slide.
    sim->admin("/admin/fault?action=check_connection&fault=drop");
    settle(600);
    // The first failure emptied the password, so it has to be typed again; user name and code are
    // set only once.
    pass->_setInputValue(BackofficeSim::demoPassword());
    tap(act->button("act_activate_button"));
    // Waiting for any activation screen would succeed at once with the old one. Comparing with
    // `act` makes sure that a new screen has replaced it, so from here the screen is fetched again
    // and `act` and `pass` are no longer used.
    ASSERT_TRUE(pump([&] { return screenActivate() && screenActivate() != act; }, 45000));
    EXPECT_EQ(screenActivate()->currentSlide(), "welcome");
}

// The back office refuses a registration or an activation either inside an accepted reply or
// with `status` 0; the screen reads the reply's data in both forms.
class ActivationRefusals : public ShellApp, public ::testing::WithParamInterface<const char*>
{
protected:
    // Taps `button` and waits for the outcome: the touch blocker released.
    void tapAndWait(CustomButton* button)
    {
        tap(button);
        // Passes at once if the blocker was not raised, so this helper suits only taps that send a
        // request. A tap refused by the form's own checks would not be told apart.
        ASSERT_TRUE(pump([&] { return !main->preventTouch()->isActive(); }));
        settle(600);
    }
    // Goes through the whole record and keeps the last match, so repeated requests give the newest
    // status. The result is -1 if the action was never requested, which differs from both real
    // values, 0 and 1.
    int lastReplyStatus(const QString& action) const
    {
        int status = -1;
        for (const QVariantMap& r : sim->requests()) {
            if (r.value("action") == action) {
                status = r.value("reply_status").toInt();
            }
        }
        return status;
    }
};

// The parameter is passed on to the simulator and decides only how a refusal is packed. All
// expectations about the screen are the same for both values.
TEST_P(ActivationRefusals, TheScreenReadsTheRefusal)
{
    const QString status = QString::fromLatin1(GetParam());
    startSim({"--refusal-status", status});
    Settings::_writeLocalSettings("device_lang", "en");
    startMain();
    ASSERT_TRUE(pump([&] { return screenActivate() && !main->preload()->isVisible(); }));
    ScreenActivate* act = screenActivate();

    // An address in use: named as such; the typed values stay, nothing is stored.
    act->_switchSlide("register");
    CustomLoginInput* name = act->input("register_name_input");
    CustomLoginInput* company = act->input("register_company_input");
    CustomLoginInput* email = act->input("register_email_input");
    name->_setInputValue("Mojca Kranjc");
    company->_setInputValue("Pekarna Kranjc");
    email->_setInputValue(BackofficeSim::demoUser());
    tapAndWait(act->button("register_register_button"));
    // Confirms that the refusal really came in the form this run is meant to cover.
    EXPECT_EQ(lastReplyStatus("register"), status.toInt());
    TextField* error = act->field("register_error_mc");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(),
              QString("E-mail %1 is already in use!").arg(BackofficeSim::demoUser()));
    EXPECT_EQ(email->currentFrame(), 3);
    EXPECT_EQ(name->_getInputValue(), "Mojca Kranjc");
    EXPECT_EQ(email->_getInputValue(), BackofficeSim::demoUser());
    EXPECT_EQ(act->button("register_register_button")->label(), "Register");
    EXPECT_TRUE(Settings::secret("user").isEmpty());

    act->_switchSlide("activate");
    CustomLoginInput* user = act->input("act_username_input");
    CustomLoginInput* pass = act->input("act_password_input");
    CustomLoginInput* code = act->input("act_code_input");
    // `name` labels the case in failure messages. `passwordMarked` also stands for the password
    // being emptied, while a marked code keeps its text.
    struct Case
    {
        const char* name;
        const char* password;
        const char* code;
        bool passwordMarked;
        bool codeMarked;
    };
    const QList<Case> cases = {
        {"wrong password", "wrong", "DEMO2026", true, false},
        {"wrong code", "demo", "NOPE1234", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user->_setInputValue(BackofficeSim::demoUser());
        pass->_setInputValue(c.password);
        code->_setInputValue(c.code);
        // Both inputs go back to the unmarked frame before each attempt. Otherwise the password's
        // mark from the first case could still be there in the second, which expects only the code
        // to be marked.
        pass->gotoAndStop(1);
        code->gotoAndStop(1);
        tapAndWait(act->button("act_activate_button"));
        EXPECT_EQ(lastReplyStatus("activate"), status.toInt());
        // Comparing two truth values checks both directions: the wrong field must be marked and
        // the right one must not.
        EXPECT_EQ(pass->currentFrame() == 3, c.passwordMarked);
        EXPECT_EQ(pass->_getInputValue(), c.passwordMarked ? "" : c.password);
        EXPECT_EQ(code->currentFrame() == 3, c.codeMarked);
        EXPECT_EQ(code->_getInputValue(), c.code);
        EXPECT_EQ(act->currentSlide(), "activate");
        EXPECT_EQ(act->button("act_activate_button")->label(), "Activate");
        EXPECT_TRUE(Settings::secret("user").isEmpty());
    }

    // The same screen must still activate after two refusals. The success reply has status 1 in
    // both runs, since the simulator's option concerns refusals only.
    pass->_setInputValue(BackofficeSim::demoPassword());
    code->_setInputValue(BackofficeSim::demoCode());
    // A plain tap, because success is recognised by the main screen appearing and not by the
    // blocker being released.
    tap(act->button("act_activate_button"));
    ASSERT_TRUE(pump([&] { return screenMain() != nullptr; }));
    EXPECT_EQ(Settings::secret("user"), BackofficeSim::demoUser());
    EXPECT_EQ(lastReplyStatus("activate"), 1);
}

INSTANTIATE_TEST_SUITE_P(ReplyForms, ActivationRefusals, ::testing::Values("1", "0"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             // Gives the readable test names "status1" and "status0". GoogleTest
                             // requires such names to be unique and made of letters, digits or
                             // underscores.
                             return std::string("status") + param.param;
                         });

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
        EXPECT_EQ(ScreenActivate::emailLooksValid(QString::fromUtf8(r.text)), r.ok) << r.text;
    }
}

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
    EXPECT_EQ(act->input("register_name_input")->currentFrame(), 3);
    act->input("register_name_input")->_setInputValue("Mojca Kranjc");
    act->input("register_company_input")->_setInputValue("Pekarna Kranjc");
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
    EXPECT_FALSE(main->preventTouch()->isActive());
    EXPECT_EQ(act->button("register_register_button")->label(), "Register");

    act->input("register_email_input")->_setInputValue("mojca@pekarna.example");
    tap(act->button("register_register_button"));
    ASSERT_TRUE(pump([&] { return act->successDialog()->isVisible(); }));
    EXPECT_EQ(Settings::secret("user"), "mojca@pekarna.example");
    EXPECT_FALSE(Settings::secret("pass").isEmpty());
    const QString code = Settings::text("code");
    EXPECT_EQ(code, code.toUpper());
    EXPECT_EQ(code.size(), 8);
    EXPECT_TRUE(act->field("register_success_text_mc")->text().contains("mojca@pekarna.example"));
    EXPECT_TRUE(act->field("register_success_text_mc")->text().contains("podpora@zelvik.example"));

    tap(act->button("register_success_button"));
    ASSERT_TRUE(pump([&] { return screenMain() != nullptr; }));
    EXPECT_NE(Settings::text("sync_force"), "1") << "a registration sets no forced list";
    ASSERT_TRUE(pump([&] { return pinShown(); }, 60000));
}

TEST_F(ShellApp, IosHasNoRegistrationAndKeepsAStoredAutologout)
{
    startSim();
    Settings::_writeLocalSettings("device_lang", "en");
    Settings::_writeLocalSettings("autologout", "0");
    startMain(OsInfo::IOS);
    ASSERT_TRUE(pump([&] { return screenActivate() && !main->preload()->isVisible(); }));
    ScreenActivate* act = screenActivate();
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
    ASSERT_TRUE(pump([&] { return pass->currentFrame() == 3; }));
    EXPECT_EQ(pass->_getInputValue(), "") << "a reply without data is a failed request";
    EXPECT_FALSE(main->preventTouch()->isActive());
    EXPECT_TRUE(Settings::secret("user").isEmpty());

    // No connection: to the main screen, which sends the device back to the welcome slide.
    sim->admin("/admin/fault?action=check_connection&fault=drop");
    settle(600);
    pass->_setInputValue(BackofficeSim::demoPassword());
    tap(act->button("act_activate_button"));
    ASSERT_TRUE(pump([&] { return screenActivate() && screenActivate() != act; }, 45000));
    EXPECT_EQ(screenActivate()->currentSlide(), "welcome");
}

#pragma once

#include "shell/ShellAppFixture.h"

#include "options/OptionSubScreen.h"
#include "options/OptionsMenu.h"
#include "shell/AmountDialog.h"
#include "shell/Keyboards/KeyboardNumeric.h"
#include "shell/ShiftDialog.h"
#include "support/SceneRenderer.h"

#include <QUrl>

// The register against the back-office simulator with the real options menu on its main
// screen, signed in as the demo manager on the sales slide.
class OptionsApp : public ShellApp
{
protected:
    void SetUp() override
    {
        ShellApp::SetUp();
        ScreenMain::setOptionsMenuFactory([](ScreenMain* s) { return new OptionsMenu(s); });
        OptionsMenu::setUrlOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    void TearDown() override
    {
        ShellApp::TearDown();
        OptionsMenu::setUrlOpener({});
        ScreenMain::setOptionsMenuFactory({});
    }

    // Activated device, start-up synchronisation, PIN 1234, shift opened: the sales slide.
    // `atPin` runs on the PIN screen before the PIN is typed.
    void signIn(const QString& lang = QStringLiteral("en"), QSize window = QSize(960, 720),
                const std::function<void()>& atPin = {})
    {
        startSim();
        seedActivated(lang);
        startMain(OsInfo::Linux, window);
        ASSERT_TRUE(pump([&] { return pinShown(); }, 60000));
        if (atPin) {
            atPin();
        }
        typePin("1234");
        ShiftDialog* shift = screenMain()->_shiftDialog;
        ASSERT_TRUE(pump([&] { return shift->_dialogOpened(); }));
        KeyboardNumeric* keypad = screenMain()->keypad();
        ASSERT_TRUE(pump([&] { return keypad->isOpen() && keypad->alpha() == 1; }));
        tap(keypad->key("key_button_5"));
        tap(keypad->key("key_button_ok"));
        settle(600);
        tap(shift->okButton());
        ASSERT_TRUE(pump([&] { return screenMain()->_slideCurrent == "invoice"; }));
        settle(600);
        ASSERT_TRUE(menu());
        ASSERT_TRUE(menu()->isVisible());
    }

    OptionsMenu* menu() const
    {
        return GlobalStore::objectAs<OptionsMenu>(GlobalStore::OPTIONS_MENU);
    }
    void openSideMenu()
    {
        if (!menu()->_menuOpened) {
            tap(menu()->menuButton());
        }
        settle(600);
    }
    void tapEntry(const QString& name)
    {
        tap(menu()->entry(name));
        settle(600);
    }
    // The amount dialogs open the keypad; its OK closes it so the dialog's buttons are free.
    void closeKeypad()
    {
        KeyboardNumeric* keypad = screenMain()->keypad();
        ASSERT_TRUE(pump([&] { return keypad->isOpen() && keypad->alpha() == 1; }));
        tap(keypad->key("key_button_ok"));
        settle(600);
    }
    void shot(const QString& name) { SceneRenderer::saveStage(*main->stage(), name); }

    QList<QUrl> opened;
};

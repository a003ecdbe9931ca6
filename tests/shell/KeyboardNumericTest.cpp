/*
 * Checks the numeric keypad that opens next to a field: its placement, the keys it reports from
 * taps and from the hardware keyboard, its quick amounts and its cleanup. The keypad does not
 * change the field; it sends KEY_PRESS or KEY_PRESS_AMOUNT with a "key" parameter, and the owner
 * works out the amount. _show() and _hide() start fades, so tests step the clock before relying on
 * what is visible or can be tapped.
 */
#include "ShellScene.h"

#include "core/Settings.h"
#include "shell/CustomButton.h"
#include "shell/Keyboards/KeyboardNumeric.h"
#include "shell/Keyboards/KeypadAmountEntry.h"
#include "support/EventLoop.h"
#include "support/TempDataDir.h"
#include "ui/KeyEvents.h"
#include "ui/RectShape.h"

namespace {

class Keypad : public ShellScene
{
protected:
    void SetUp() override
    {
        ShellScene::SetUp();
        // The data directory has to exist before Settings::_init(), so that settings written by a
        // test go to a temporary place.
        dir = std::make_unique<TempDataDir>();
        Settings::_init();
        keypad = new KeyboardNumeric(screenLayer());
        field = new RectShape(200, 56, Theme::light, Theme::radius, screenLayer());
        field->setPos(300, 100);
    }
    void TearDown() override
    {
        // The scene goes first, while the directory its settings came from is still there.
        ShellScene::TearDown();
        dir.reset();
    }
    // Flattens the recorded events to their "key" parameters, so a whole series of presses can be
    // compared in order.
    QStringList keys(const EventRecorder& r)
    {
        QStringList out;
        for (const CustomEvent& e : r.events()) {
            out << e.params().value("key").toString();
        }
        return out;
    }
    void tap(const QString& keyName) { driver->click(SceneDriver::centreOf(keypad->key(keyName))); }

    std::unique_ptr<TempDataDir> dir;
    KeyboardNumeric* keypad = nullptr;
    RectShape* field = nullptr;
};

} // namespace

TEST_F(Keypad, OpensBelowTheFieldOrAboveItNearTheBottom)
{
    EventRecorder events(keypad->events(),
                         {KeyboardNumeric::KEYBOARD_OPENED, KeyboardNumeric::KEYBOARD_CLOSED});
    keypad->_show(field);
    EXPECT_EQ(events.types(), QStringList({"keyboardOpened"}));
    // The panel's x is the middle of the field, 300 + 200 / 2 = 400, and its y is the field's
    // lower edge, 156, plus a gap of 10.
    EXPECT_DOUBLE_EQ(keypad->panel()->x(), 300 + 100);
    EXPECT_DOUBLE_EQ(keypad->panel()->y(), 100 + 56 + 10);
    EXPECT_TRUE(keypad->arrowUp()->isVisible());
    EXPECT_FALSE(keypad->arrowDown()->isVisible());
    keypad->_hide();

    // At y = 600 the panel goes above the field. Its lower edge then sits 5 above the field's top,
    // and the other arrow points at the field.
    field->setPos(300, 600);
    keypad->_show(field);
    EXPECT_DOUBLE_EQ(keypad->panel()->y(), 600 - keypad->panelHeight() - 5);
    EXPECT_FALSE(keypad->arrowUp()->isVisible());
    EXPECT_TRUE(keypad->arrowDown()->isVisible());
}

TEST_F(Keypad, TapsReportKeysAndAnOwnerTypesAnAmountWithTheEntryRule)
{
    double amount = 15;
    bool replace = true; // the field was just tapped
    // Both variables are captured by reference because the entry rule carries its state in them
    // from one key to the next.
    keypad->addEventListener(KeyboardNumeric::KEY_PRESS, this, [&](const CustomEvent& e) {
        KeypadAmountEntry::_apply(amount, replace, e.params().value("key").toString());
    });
    EventRecorder presses(keypad->events(), {KeyboardNumeric::KEY_PRESS});
    keypad->_show(field);
    step(500);
    for (const char* k : {"key_button_1", "key_button_2", "key_button_3", "key_button_00",
                          "key_button_del", "key_button_minus", "key_button_clear"}) {
        tap(QString::fromLatin1(k));
    }
    EXPECT_EQ(keys(presses), QStringList({"1", "2", "3", "00", "Del", "-", "Clear"}));
    // Clear comes last in the series, so the amount is 0 whatever the keys before it made.
    EXPECT_DOUBLE_EQ(amount, 0);
    tap(QStringLiteral("key_button_7"));
    tap(QStringLiteral("key_button_5"));
    // Digits enter from the right as hundredths: from 0, the 7 gives 0.07 and the 5 then gives
    // 0.75. If replace were still true at the 5, it would start over.
    EXPECT_DOUBLE_EQ(amount, 0.75);

    EventRecorder closed(keypad->events(), {KeyboardNumeric::KEYBOARD_CLOSED});
    tap(QStringLiteral("key_button_ok"));
    EXPECT_EQ(closed.count(KeyboardNumeric::KEYBOARD_CLOSED), 1);
    step(500);
    EXPECT_FALSE(keypad->isVisible());
    // Closed, it reports nothing.
    driver->key(Qt::Key_5, Qt::NoModifier, "5");
    // Seven keys in the loop plus 7 and 5 make nine. The ok key is not reported as a press, and
    // the 5 typed after closing adds nothing.
    EXPECT_EQ(presses.events().size(), 9);
}

TEST_F(Keypad, HardwareKeysMapToKeypadKeysAndEnterCloses)
{
    EventRecorder presses(keypad->events(), {KeyboardNumeric::KEY_PRESS});
    keypad->_show(field);
    driver->key(Qt::Key_4, Qt::NoModifier, "4");
    // Digits and minus must work from the main row and from the number pad, which differ only in
    // the modifier.
    driver->key(Qt::Key_7, Qt::KeypadModifier, "7");
    driver->key(Qt::Key_Backspace);
    // Backspace and Delete both become "Del", so an owner has one key to handle.
    driver->key(Qt::Key_Delete);
    driver->key(Qt::Key_Minus, Qt::NoModifier, "-");
    driver->key(Qt::Key_Minus, Qt::KeypadModifier, "-");
    driver->key(Qt::Key_C, Qt::NoModifier, "c");
    driver->key(Qt::Key_A, Qt::NoModifier, "a");      // ignored
    driver->key(Qt::Key_Period, Qt::NoModifier, "."); // ignored
    EXPECT_EQ(keys(presses), QStringList({"4", "7", "Del", "Del", "-", "-", "Clear"}));
    EXPECT_TRUE(keypad->isOpen());
    driver->key(Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_FALSE(keypad->isOpen());
}

TEST_F(Keypad, ATapBesideThePanelOnlyClosesIt)
{
    auto* under = new CustomButton(QStringLiteral("under"), QSizeF(120, 56),
                                   CustomButton::Look::Primary, true, 4, screenLayer());
    under->setPos(20, 600);
    EventRecorder clicks(under->events(), {DisplayObject::CLICK});
    keypad->_show(field);
    step(20); // the first frame of the fade-in
    // The point is inside the button, which spans x 20 to 140 and y 600 to 656, yet the open
    // keypad takes the tap.
    driver->click(QPointF(60, 620));
    EXPECT_FALSE(keypad->isOpen());
    EXPECT_EQ(clicks.count(DisplayObject::CLICK), 0);
    // Waits for the fade-out; after it the same tap reaches the button.
    step(500);
    driver->click(QPointF(60, 620));
    EXPECT_EQ(clicks.count(DisplayObject::CLICK), 1);
}

TEST_F(Keypad, QuickAmountsFollowTheCurrencyAndOnlyWhenAsked)
{
    struct Case
    {
        const char* currency;
        bool ask;
        QStringList labels; // empty: no strip
    };
    const QList<Case> cases{
        {"978", true, {"5 EUR", "10 EUR", "20 EUR", "50 EUR"}},
        {"985", true, {"10 EUR", "20 EUR", "50 EUR", "100 EUR"}},
        {"840", true, {}},
        {"", true, {}},
        {"978", false, {}},
    };
    // The title supplies the text after the number, while the "currency" setting picks the
    // amounts. That is why both lists below end in EUR.
    Settings::_writeLocalSettings("currency_title", "EUR");
    for (const Case& c : cases) {
        Settings::_writeLocalSettings("currency", QString::fromLatin1(c.currency));
        keypad->_show(field, c.ask);
        EXPECT_EQ(keypad->amountsStrip()->isVisible(), !c.labels.isEmpty()) << c.currency;
        for (int i = 0; i < c.labels.size(); ++i) {
            EXPECT_EQ(keypad->key(QStringLiteral("amt_button_%1").arg(i + 1))->label(),
                      c.labels[i]);
        }
        // Closes and lets the fade-out finish, so the next case starts from a hidden keypad.
        keypad->_hide();
        step(500);
    }

    Settings::_writeLocalSettings("currency", "985");
    EventRecorder amounts(keypad->events(), {KeyboardNumeric::KEY_PRESS_AMOUNT});
    keypad->_show(field, true);
    step(20); // the first frame of the fade-in
    tap(QStringLiteral("amt_button_4"));
    ASSERT_EQ(amounts.events().size(), 1);
    // The fourth label is "100 EUR", but the event carries only the number.
    EXPECT_EQ(amounts.events()[0].params().value("key"), "100");
}

TEST_F(Keypad, AReleasedKeypadLeavesNoListenerOnTheStage)
{
    keypad->_show(field);
    keypad->_hide();
    step(600);
    // It still follows "resizeScreen" while it lives, closed too.
    EXPECT_TRUE(stage->hasEventListener(Stage::RESIZE_SCREEN));
    // The destructor has to take the listeners off the stage, which lives on after the keypad.
    delete keypad;
    keypad = nullptr;
    EXPECT_FALSE(stage->hasEventListener(Stage::RESIZE_SCREEN));
    EXPECT_FALSE(stage->hasEventListener(KeyEvents::KEY_DOWN));
    stage->startResizeHandling();
    // Sends a real resize with the keypad gone. A listener left behind would be called on a
    // deleted object once the debounce time has passed.
    stage->resize(QSize(1024, 768));
    step(Stage::resizeDebounceMs);
}

/*
 * Types on the on-screen keyboard by clicking its keys and checks the text, the events and the
 * moment of closing. A click on the input gives it focus, the input finds the keyboard in
 * GlobalStore and opens it, and keys change the keyboard's preview, whose text is written through
 * to the input. The fixture counts the events the input sends meanwhile, and step() carries the
 * slide and repeat timers forward.
 */
#include "ShellScene.h"

#include "core/LangPack.h"
#include "shell/CustomButton.h"
#include "shell/CustomLoginInput.h"
#include "shell/Keyboards/KeyboardNormal.h"
#include "support/EventLoop.h"
#include "ui/KeyEvents.h"
#include "ui/TextField.h"

#include <QCoreApplication>

// The on-screen text keyboard's rules on a real scene and the fake clock.
class KeyboardNormalTest : public ShellScene
{
protected:
    // The base class comes first because it provides the stage. The keyboard must be in the store
    // before the input gets focus, or the input would act as if there were none.
    void SetUp() override
    {
        ShellScene::SetUp();
        keyboard = new KeyboardNormal();
        stage->layer(Stage::Layer::Keyboards)->addChild(keyboard);
        GlobalStore::setObject(GlobalStore::VKEYBOARD_NORMAL, keyboard);
        auto* screen = new DisplayObject(stage->layer(Stage::Layer::Screens));
        input = new CustomLoginInput("input_mc", 400, QPointF(280, 100), screen);
        input->_changeOverlayText("Search");
        input->events().addEventListener("focusOut", this,
                                         [this](const CustomEvent&) { ++focusOuts; });
        input->events().addEventListener("focusIn", this,
                                         [this](const CustomEvent&) { ++focusIns; });
        input->events().addEventListener("keyUp", this, [this](const CustomEvent&) { ++keyUps; });
        input->events().addEventListener("keyDown", this, [this](const CustomEvent& e) {
            // A missing keyCode reads as 0, so character keys appear as 0 in the list and the
            // enter key as 13.
            keyDowns << e.params().value("keyCode").toInt();
        });
    }
    void TearDown() override
    {
        // Cleared while the scene still exists, so that later tests find no keyboard of this one.
        GlobalStore::setObject(GlobalStore::VKEYBOARD_NORMAL, nullptr);
        ShellScene::TearDown();
    }
    void tapKey(const QString& name)
    {
        CustomButton* b = keyboard->key(name);
        // ASSERT_TRUE leaves only this helper; the test itself goes on with its next line.
        ASSERT_TRUE(b) << name.toStdString();
        driver->click(SceneDriver::centreOf(b));
        QCoreApplication::processEvents();
    }
    void open()
    {
        driver->click(SceneDriver::centreOf(input));
        QCoreApplication::processEvents();
        // Outlasts the slide-in, during which a tap on the background would be ignored.
        step(600);
    }
    QString text() const { return input->_getInputValue(); }

    KeyboardNormal* keyboard = nullptr;
    CustomLoginInput* input = nullptr;
    int focusOuts = 0;
    int focusIns = 0;
    int keyUps = 0;
    QList<int> keyDowns;
};

TEST_F(KeyboardNormalTest, TypesWritesThroughAndClosesWithOneFocusOut)
{
    open();
    ASSERT_TRUE(keyboard->isOpen());
    EXPECT_EQ(keyboard->layout(), 1);
    // Taken after opening, since the click on the input may itself cause a focus-in.
    const int insBefore = focusIns;
    tapKey("layout1_key_01");
    tapKey("layout1_key_11"); // š
    tapKey("layout1_key_space");
    EXPECT_EQ(text(), QString::fromUtf8("qš "));
    EXPECT_EQ(keyboard->preview()->text(), text());
    EXPECT_EQ(keyUps, 3) << "a key-up without a key code after every change";
    EXPECT_EQ(keyDowns, (QList<int>{0, 0, 0}));

    // Shift holds across letters, survives the layout change, never touches digits.
    tapKey("layout1_key_lshift");
    // The left key was tapped but the right one is checked: both show the same shift state.
    EXPECT_TRUE(keyboard->key("layout1_key_rshift")->isSelected());
    tapKey("layout1_key_13");
    tapKey("layout1_key_31"); // m
    tapKey("layout1_key_layoutchange");
    EXPECT_EQ(keyboard->layout(), 2);
    EXPECT_TRUE(keyboard->key("layout2_key_layoutchange")->isSelected());
    tapKey("layout2_key_num_7");
    tapKey("layout2_key_13"); // a backslash
    tapKey("layout2_key_layoutchange");
    EXPECT_TRUE(keyboard->shiftOn());
    EXPECT_EQ(keyboard->key("layout1_key_01")->label(), "Q");
    EXPECT_EQ(text(), QString::fromUtf8("qš AM7\\"));

    // Caret moves and a selection is replaced.
    tapKey("layout1_key_left");
    tapKey("layout1_key_left");
    tapKey("layout1_key_rshift");
    tapKey("layout1_key_36"); // -
    EXPECT_EQ(text(), QString::fromUtf8("qš AM-7\\"));
    // Selects the three characters "qš ", which one backspace removes together, leaving the caret
    // at the start.
    keyboard->preview()->setSelection(0, 3);
    tapKey("layout1_key_backspace");
    EXPECT_EQ(text(), QString::fromUtf8("AM-7\\"));
    tapKey("layout1_key_backspace"); // at the start without a selection: nothing
    EXPECT_EQ(text(), QString::fromUtf8("AM-7\\"));

    EXPECT_EQ(focusIns, insBefore) << "the target's own focus events are stopped";
    EXPECT_EQ(focusOuts, 0);
    tapKey("layout1_key_enter");
    // isOpen() turns false at once, but the keyboard stays visible until its slide-out ends, hence
    // the step before isVisible() is checked.
    EXPECT_FALSE(keyboard->isOpen());
    EXPECT_EQ(keyDowns.last(), 13);
    EXPECT_EQ(focusOuts, 1) << "exactly one focus-out at close";
    EXPECT_FALSE(keyboard->shiftOn());
    step(600);
    EXPECT_FALSE(keyboard->isVisible());
}

TEST_F(KeyboardNormalTest, BackgroundClosesOnlyAfterTheSlideIn)
{
    driver->click(SceneDriver::centreOf(input));
    QCoreApplication::processEvents();
    step(100);
    driver->click(QPointF(20, 20));
    EXPECT_TRUE(keyboard->isOpen()) << "a tap during the slide-in does not close";
    // Brings the total to 600 ms, past the slide-in, so the same tap now closes.
    step(500);
    driver->click(QPointF(20, 20));
    EXPECT_FALSE(keyboard->isOpen());
    EXPECT_EQ(focusOuts, 1);
}

TEST_F(KeyboardNormalTest, BackspaceRepeatsWhileHeld)
{
    open();
    input->_setInputValue("abcdefghij");
    // Closed and opened again so that the preview starts from the value just set on the input.
    keyboard->_hide();
    step(600);
    focusOuts = 0;
    open();
    ASSERT_EQ(keyboard->preview()->text(), "abcdefghij");
    const QPointF at = SceneDriver::centreOf(keyboard->key("layout1_key_backspace"));
    driver->press(at);
    EXPECT_EQ(text(), "abcdefghi") << "a press acts at once";
    // Time since the press: at 490 ms nothing more has gone, at 510 the repeat of 500 has run, at
    // 560 the one of 550, and at 660 those of 600 and 650, which leaves "abcde".
    step(490);
    EXPECT_EQ(text(), "abcdefghi");
    step(20);
    EXPECT_EQ(text(), "abcdefgh") << "one more after 0.5 s";
    step(50);
    EXPECT_EQ(text(), "abcdefg") << "then one every 0.05 s";
    step(100);
    EXPECT_EQ(text(), "abcde");
    driver->release(at);
    step(300);
    EXPECT_EQ(text(), "abcde") << "the release anywhere stops the repeat";
}

TEST_F(KeyboardNormalTest, PasswordPreviewAndHardwareTyping)
{
    // Set before opening, because the preview must hide its text just as the field does.
    input->inputField()->setPassword(true);
    open();
    EXPECT_TRUE(keyboard->preview()->isPassword());
    // Hardware keys go to the field with focus; typed into the preview, they still have to reach
    // the input.
    keyboard->preview()->setFocus();
    driver->type("xy");
    EXPECT_EQ(text(), "xy");
    driver->key(Qt::Key_Return);
    EXPECT_FALSE(keyboard->isOpen()) << "Enter on the hardware keyboard acts as the enter key";
}

TEST_F(KeyboardNormalTest, NoKeyboardWhereNoneIsInUse)
{
    GlobalStore::setObject(GlobalStore::VKEYBOARD_NORMAL, nullptr);
    int clicks = 0;
    // With no keyboard in the store the input reports a click instead, which lets an owner react.
    input->addEventListener("click", this, [&](const CustomEvent&) { ++clicks; });
    open();
    EXPECT_FALSE(keyboard->isOpen());
    EXPECT_GE(clicks, 1);
}

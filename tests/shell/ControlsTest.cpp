/*
 * Drives the shell's buttons, check boxes and login inputs with simulated pointer and focus
 * events, then checks the frame, text, colour and events that result. A test puts a control on the
 * screen layer, attaches a listener or an EventRecorder, acts through driver or the control's own
 * calls, and reads currentFrame(), since the frame number carries the look. Recorders must be
 * attached before the action they count. step() moves time on, which lets the shake of an input be
 * checked partway and at its end.
 */
#include "ShellScene.h"

#include "shell/CustomButton.h"
#include "shell/CustomCheckBox.h"
#include "shell/CustomLoginInput.h"
#include "shell/Keyboards/TextKeyboard.h"
#include "support/EventLoop.h"
#include "support/SceneRenderer.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {

class Controls : public ShellScene
{
protected:
    // The button covers x 100 to 260 and y 100 to 156, so the point (180, 128) used by the tests
    // is its centre. A change of size or position here means changing those literal points too.
    CustomButton* button(const QString& name = QStringLiteral("ok_button"), int frames = 4)
    {
        auto* b = new CustomButton(name, QSizeF(160, 56), CustomButton::Look::Primary, true, frames,
                                   screenLayer());
        b->setPos(100, 100);
        b->_changeText(QStringLiteral("<b>OK</b>"));
        return b;
    }
};

// Has two bases because GlobalStore holds a QObject while the input opens its keyboard through
// TextKeyboard. It draws nothing and only notes which field it was asked to serve.
class RecordingKeyboard : public QObject, public TextKeyboard
{
public:
    void _show(TextField* field) override { shownOn << field; }
    QList<TextField*> shownOn;
};

} // namespace

TEST_F(Controls, PressAndReleaseOnAButtonGiveOneClickAndThePressLook)
{
    CustomButton* b = button();
    EventRecorder clicks(b->events(), {DisplayObject::CLICK});
    driver->press(QPointF(180, 128));
    EXPECT_EQ(b->currentFrame(), b->_overFrame);
    driver->release(QPointF(180, 128));
    EXPECT_EQ(b->currentFrame(), b->_outFrame);
    EXPECT_EQ(clicks.count(DisplayObject::CLICK), 1);

    // The touch margin of 5 takes presses just outside the drawing.
    driver->click(QPointF(96, 97));
    EXPECT_EQ(clicks.count(DisplayObject::CLICK), 2);
    // With the margin the button begins at x = 95 and y = 95. The point (96, 97) is therefore
    // inside, while 94 is one unit too far left and leaves the count at 2.
    driver->click(QPointF(94, 97));
    EXPECT_EQ(clicks.count(DisplayObject::CLICK), 2);
    // Presses on the label are the button's, and name it.
    EXPECT_EQ(clicks.last(DisplayObject::CLICK)->params().value("targetName"), "ok_button");
}

TEST_F(Controls, AReleaseElsewhereRestoresTheLookWithoutAClick)
{
    CustomButton* b = button();
    // Selection has its own resting and pressed frames, so the release must return to
    // _selectedFrame and not to _outFrame.
    b->_select();
    EXPECT_EQ(b->currentFrame(), b->_selectedFrame);
    EventRecorder clicks(b->events(), {DisplayObject::CLICK});
    driver->press(QPointF(180, 128));
    EXPECT_EQ(b->currentFrame(), b->_selectedOverFrame);
    // The point (600, 500) is far outside the button and its margin, so press and release no
    // longer belong to one click.
    driver->move(QPointF(600, 500));
    driver->release(QPointF(600, 500));
    EXPECT_EQ(b->currentFrame(), b->_selectedFrame);
    EXPECT_EQ(clicks.count(DisplayObject::CLICK), 0);
    b->_unselect();
    EXPECT_EQ(b->currentFrame(), b->_outFrame);

    // A button that loses the pointer while pressed (hidden by its owner) still comes back
    // to rest on the release.
    driver->press(QPointF(180, 128));
    EXPECT_EQ(b->currentFrame(), b->_overFrame);
    b->setVisible(false);
    driver->release(QPointF(180, 128));
    b->setVisible(true);
    EXPECT_EQ(b->currentFrame(), b->_outFrame);
    EXPECT_EQ(clicks.count(DisplayObject::CLICK), 0);
}

TEST_F(Controls, ADisabledButtonStillDeliversItsClickAndOwnersCanDropIt)
{
    CustomButton* b = button();
    int dropped = 0;
    // Despite its name, the counter goes up when the onClick handler runs. It staying at 0 is what
    // shows that the click was held back from the owner.
    b->onClick(this, [&] { ++dropped; });
    EventRecorder clicks(b->events(), {DisplayObject::CLICK});

    b->_touchDisable(); // keeps the look, no press feedback
    EXPECT_TRUE(b->_disabled());
    EXPECT_EQ(b->currentFrame(), b->_outFrame);
    driver->press(QPointF(180, 128));
    EXPECT_EQ(b->currentFrame(), b->_outFrame);
    driver->release(QPointF(180, 128));
    // The recorder listens on events() and sees the click even while the button is disabled; the
    // handler given to onClick does not run. Code that listens to CLICK directly has to ask
    // _disabled() itself.
    EXPECT_EQ(clicks.count(DisplayObject::CLICK), 1);
    EXPECT_EQ(dropped, 0);

    // Unlike _touchDisable(), this also changes the look. The click is still dispatched, so the
    // recorder goes on to 2.
    b->_disable();
    EXPECT_EQ(b->currentFrame(), b->_disabledFrame);
    driver->click(QPointF(180, 128));
    EXPECT_EQ(clicks.count(DisplayObject::CLICK), 2);
    EXPECT_EQ(dropped, 0);

    b->_enable();
    EXPECT_FALSE(b->_disabled());
    EXPECT_EQ(b->currentFrame(), b->_outFrame);
    driver->click(QPointF(180, 128));
    EXPECT_EQ(dropped, 1);
}

TEST_F(Controls, LabelsAreWrittenAgainOnEveryFrameAndOnlyWhereThereIsAField)
{
    CustomButton* b = button();
    b->_disable();
    // The change to the disabled frame must not lose the label text or its markup.
    EXPECT_EQ(b->labelField()->htmlText(), QStringLiteral("<b>OK</b>"));
    auto* bare = new CustomButton(QStringLiteral("icon"), QSizeF(56, 56),
                                  CustomButton::Look::Neutral, false, 4, screenLayer());
    // The button was built with false for its label, so there is no field to write to: the text is
    // dropped, label() stays empty, and the frame change made by _select() must cope with the null
    // field.
    bare->_changeText(QStringLiteral("ignored"));
    bare->_select();
    EXPECT_EQ(bare->label(), QString());
    EXPECT_EQ(bare->labelField(), nullptr);

    // One frame: no press feedback, but the flag follows.
    CustomButton* flat = button(QStringLiteral("flat"), 1);
    // Moved clear of the first button, which stands at (100, 100); the new one spans x 400 to 560
    // and is pressed at its centre.
    flat->setPos(400, 100);
    driver->press(QPointF(480, 128));
    EXPECT_EQ(flat->currentFrame(), 1);
    driver->release(QPointF(480, 128));
    flat->_touchDisable();
    EXPECT_TRUE(flat->_disabled());
}

TEST_F(Controls, NeutralAndKeyButtonsHaveAFillOfTheirOwnInEveryState)
{
    // Sampled inside the edge, left of the label: the resting, pressed and selected-pressed fills.
    for (const CustomButton::Look look : {CustomButton::Look::Neutral, CustomButton::Look::Key}) {
        auto* b =
            new CustomButton(QStringLiteral("b"), QSizeF(160, 56), look, true, 4, screenLayer());
        b->_changeText(QStringLiteral("7"));
        QList<QColor> fills;
        for (int frame = 1; frame <= 3; ++frame) {
            b->gotoAndStop(frame);
            // x = 10 is inside the left edge, and y = 28 is half of the height of 56.
            fills << SceneRenderer::render(b).pixelColor(10, 28);
        }
        // Each fill is compared with the background and with the fills after it, so three frames
        // give the pairs 1-2, 1-3 and 2-3. Two equal fills would make two states look alike.
        for (int i = 0; i < fills.size(); ++i) {
            EXPECT_NE(fills[i], Theme::background) << "frame " << i + 1;
            for (int j = i + 1; j < fills.size(); ++j) {
                EXPECT_NE(fills[i], fills[j]) << "frames " << i + 1 << " and " << j + 1;
            }
        }
        delete b;
    }
}

TEST_F(Controls, ALabelTooLongForItsButtonShrinksOntoOneLine)
{
    auto* b = new CustomButton(QStringLiteral("retry"), QSizeF(140, 56),
                               CustomButton::Look::Primary, true, 4, screenLayer());
    b->_changeText(QStringLiteral("Poskusi znova"));
    TextField* f = b->labelField();
    EXPECT_LT(f->fontSize(), Theme::fontButton);
    // Two lines would need about twice the font size in height, so a limit of 1.9 tells one line
    // from two and leaves room for normal line spacing.
    EXPECT_LT(f->textHeight(), f->fontSize() * 1.9) << "the label wraps";
    // The text has to leave Theme::spacing free on both sides of the 140 wide button.
    EXPECT_LE(f->textWidth(), 140 - 2 * Theme::spacing);
    // A short label keeps the button's size, also after a long one.
    b->_changeText(QStringLiteral("OK"));
    // Shrinking must start from Theme::fontButton for each new text; starting from the last size
    // would leave "OK" as small as the long label before it.
    EXPECT_EQ(f->fontSize(), Theme::fontButton);
    // Lines the label breaks itself are kept as they are.
    b->_changeText(QStringLiteral("Two<br>lines"));
    EXPECT_EQ(f->fontSize(), Theme::fontButton);
}

TEST_F(Controls, ACheckBoxTogglesOnATapAndReportsAfterTheChange)
{
    auto* box = new CustomCheckBox(QStringLiteral("remember"), 300, true, screenLayer());
    box->setPos(100, 300);
    box->_changeText(QStringLiteral("Remember me"));
    QList<bool> seen;
    // Reads the state inside the listener, so the list shows whether the box had already changed
    // when the event came: true after the first tap, false after the second.
    box->addEventListener(CustomCheckBox::CHECKBOX_TAPPED, this,
                          [&](const CustomEvent&) { seen << box->_checked(); });
    driver->click(QPointF(250, 328)); // on the label
    driver->click(QPointF(116, 328)); // on the box
    EXPECT_EQ(seen, QList<bool>({true, false}));
    // Setting the state from code moves the frame but sends no CHECKBOX_TAPPED, so an owner can
    // restore a saved value without setting off its own listener. The list stays at two entries.
    box->_check();
    EXPECT_EQ(box->currentFrame(), 2);
    box->_uncheck();
    EXPECT_EQ(box->currentFrame(), 1);
    EXPECT_EQ(seen.size(), 2);
    box->_touchDisable();
    driver->click(QPointF(116, 328));
    EXPECT_EQ(seen.size(), 2);
}

TEST_F(Controls, AnInputShowsItsPlaceholderFocusLookAndShakesBackWhereItStood)
{
    auto* input =
        new CustomLoginInput(QStringLiteral("user_input"), 360, QPointF(100, 200), screenLayer());
    input->_changeOverlayText(QStringLiteral("User name"));
    EXPECT_TRUE(input->placeholderField()->isVisible());
    // A value set from code hides the placeholder just as typed text would, and an empty value
    // brings it back.
    input->_setInputValue(QStringLiteral("ana"));
    EXPECT_FALSE(input->placeholderField()->isVisible());
    EXPECT_EQ(input->_getInputValue(), QStringLiteral("ana"));
    input->_setInputValue(QString());
    EXPECT_TRUE(input->placeholderField()->isVisible());

    // Focus without an on-screen keyboard: the click still comes.
    EventRecorder clicks(input->events(), {DisplayObject::CLICK});
    input->inputField()->setFocus();
    EXPECT_EQ(input->currentFrame(), 2);
    // At least one, because the number of clicks a focus change gives is not fixed here.
    EXPECT_GE(clicks.count(DisplayObject::CLICK), 1);
    EXPECT_EQ(input->placeholderField()->color(), CustomLoginInput::kFocusColor);
    input->inputField()->clearFocus();
    EXPECT_EQ(input->currentFrame(), 1);
    EXPECT_TRUE(input->placeholderField()->isVisible());

    // With a keyboard in use it opens on the field.
    RecordingKeyboard keyboard;
    GlobalStore::setObject(GlobalStore::VKEYBOARD_NORMAL, &keyboard);
    input->inputField()->setFocus();
    ASSERT_EQ(keyboard.shownOn.size(), 1);
    EXPECT_EQ(keyboard.shownOn.first(), input->inputField());
    // The store outlives this test, so the entry is cleared before the local keyboard goes out of
    // scope.
    GlobalStore::setObject(GlobalStore::VKEYBOARD_NORMAL, nullptr);

    // The shake is measured from the x given at construction, 100, and not from the present 130:
    // after 50 ms the input is at 88, 12 to the left, and after 500 ms it rests at 100. A later
    // setX() is therefore lost once an error is shown.
    input->setX(130); // moved since construction
    input->_showError();
    EXPECT_EQ(input->currentFrame(), 3);
    step(50);
    EXPECT_NEAR(input->x(), 88, 1e-6);
    step(450);
    EXPECT_DOUBLE_EQ(input->x(), 100);
    // The error look outlasts the shake.
    EXPECT_EQ(input->currentFrame(), 3);
}

TEST_F(Controls, TypedTextAndPlaceholderTakeTheColourOfEachLook)
{
    auto* input =
        new CustomLoginInput(QStringLiteral("user_input"), 360, QPointF(100, 200), screenLayer());
    input->_changeOverlayText(QStringLiteral("User name"));
    input->_setInputValue(QStringLiteral("WWW"));
    // Whether some pixel of the typed text is drawn in exactly that colour.
    const auto drawnIn = [&](const QColor& c) {
        const QImage img = SceneRenderer::render(input->inputField(), 2.0, Theme::light);
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                // Text edges are blended with what lies behind them, so one exact match is enough.
                // rgb() leaves alpha out of the comparison.
                if (img.pixelColor(x, y).rgb() == c.rgb()) {
                    return true;
                }
            }
        }
        return false;
    };
    struct Look
    {
        const char* name;
        std::function<void()> enter;
        int frame;
        QColor colour;
    };
    // The order matters: "normal" is reached by clearing the focus that "focused" gave, and
    // "error" comes last because it starts the shake.
    const QList<Look> looks = {
        {"focused", [&] { input->inputField()->setFocus(); }, 2, CustomLoginInput::kFocusColor},
        {"normal", [&] { input->inputField()->clearFocus(); }, 1, CustomLoginInput::kNormalColor},
        {"error", [&] { input->_showError(); }, 3, CustomLoginInput::kErrorColor},
    };
    for (const Look& look : looks) {
        look.enter();
        ASSERT_EQ(input->currentFrame(), look.frame) << look.name;
        // name() gives the colour as #rrggbb, which keeps a failure message readable.
        EXPECT_EQ(input->inputField()->color().name(), look.colour.name()) << look.name;
        EXPECT_EQ(input->placeholderField()->color().name(), look.colour.name()) << look.name;
        EXPECT_TRUE(drawnIn(look.colour)) << look.name;
    }
    // Lets the shake started by the error look run out before the scene is torn down.
    step(500);
}

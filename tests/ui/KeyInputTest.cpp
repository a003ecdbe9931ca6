/*
 * Sends synthetic key presses through SceneDriver and checks what listeners receive at three
 * places: the application-wide KeyEvents source, the stage and a text field with the focus. One
 * test runs a table of keys and compares the reported codes, the other counts events to show that
 * none is lost or doubled. KeyEvents is used through static calls and outlives each test, so both
 * tests remove their listeners from it before the locals captured by the handlers go out of scope.
 */
#include "support/SceneDriver.h"
#include "ui/KeyCodes.h"
#include "ui/KeyEvents.h"
#include "ui/Stage.h"
#include "ui/TextField.h"

#include <QGraphicsScene>

#include <gtest/gtest.h>

namespace {

// One key press and the codes expected for it. The character code follows the text the key
// produces: Return with "\r" gives 13, while Shift and F5 produce no text and give 0.
struct KeyCase
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    int keyCode;
    int charCode;
};

} // namespace

TEST(KeyInput, KeysReachTheApplicationWideSourceAndTheStageWithTheirCodes)
{
    Stage stage(OsInfo::Linux);
    SceneDriver driver(stage);
    QList<QVariantMap> app;
    QList<QVariantMap> onStage;
    // The address of the local list serves as the owner under which the listener is later removed.
    KeyEvents::addEventListener(KeyEvents::KEY_DOWN, &app,
                                [&](const CustomEvent& e) { app << e.params(); });
    stage.addEventListener(KeyEvents::KEY_DOWN, &onStage,
                           [&](const CustomEvent& e) { onStage << e.params(); });
    // This modifier alone tells the keypad from the main row: 7 is reported as 55 without it and
    // as 103 with it. Enter has the same code in both places.
    const Qt::KeyboardModifiers pad = Qt::KeypadModifier;
    const QList<KeyCase> cases = {
        {Qt::Key_0, Qt::NoModifier, "0", KeyCode::Number0, '0'},
        {Qt::Key_7, Qt::NoModifier, "7", 55, '7'},
        {Qt::Key_0, pad, "0", KeyCode::Numpad0, '0'},
        {Qt::Key_7, pad, "7", 103, '7'},
        {Qt::Key_9, pad, "9", KeyCode::Numpad9, '9'},
        {Qt::Key_Minus, Qt::NoModifier, "-", KeyCode::Minus, '-'},
        {Qt::Key_Minus, pad, "-", KeyCode::NumpadSubtract, '-'},
        {Qt::Key_Return, Qt::NoModifier, "\r", KeyCode::Enter, 13},
        {Qt::Key_Enter, pad, "\r", KeyCode::Enter, 13},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", KeyCode::Backspace, 8},
        {Qt::Key_Delete, Qt::NoModifier, "\x7f", KeyCode::Delete, 127},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", KeyCode::Escape, 27},
        {Qt::Key_C, Qt::NoModifier, "c", KeyCode::C, 'c'},
        {Qt::Key_C, Qt::ShiftModifier, "C", KeyCode::C, 'C'},
        {Qt::Key_Shift, Qt::ShiftModifier, "", KeyCode::Shift, 0},
        {Qt::Key_F5, Qt::NoModifier, "", 116, 0},
    };
    for (const KeyCase& c : cases) {
        driver.keyDown(c.key, c.modifiers, c.text);
    }
    // All presses are sent before any check, so entry i belongs to case i only if the sizes match.
    // The loop below would otherwise index past the end.
    ASSERT_EQ(app.size(), cases.size());
    ASSERT_EQ(onStage.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(app[i].value("keyCode").toInt(), cases[i].keyCode);
        EXPECT_EQ(app[i].value("charCode").toInt(), cases[i].charCode);
        EXPECT_EQ(app[i].value("numpad").toBool(), bool(cases[i].modifiers & pad));
        // Compares the whole parameter map, so the stage may not add, drop or change anything.
        EXPECT_EQ(onStage[i], app[i]);
    }
    // Index 13 is the shifted C. A case inserted before it moves the index.
    EXPECT_TRUE(app[13].value("shiftKey").toBool());
    KeyEvents::removeAllListeners(&app);
}

TEST(KeyInput, EachKeyIsReportedOnceAlsoWhileATextFieldHasTheFocus)
{
    Stage stage(OsInfo::Linux);
    SceneDriver driver(stage);
    auto* field = new TextField(stage.layer(Stage::Layer::Screens));
    field->setEditable(true);
    field->setBox(300, 40);
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    int downs = 0;
    int ups = 0;
    int fieldDowns = 0;
    KeyEvents::addEventListener(KeyEvents::KEY_DOWN, &downs, [&](const CustomEvent&) { ++downs; });
    // Registered under the same owner as the key-down listener, so the one removal at the end
    // drops both.
    KeyEvents::addEventListener(KeyEvents::KEY_UP, &downs, [&](const CustomEvent&) { ++ups; });
    field->addEventListener(KeyEvents::KEY_DOWN, &fieldDowns,
                            [&](const CustomEvent&) { ++fieldDowns; });
    driver.type(QStringLiteral("Ab1"));
    EXPECT_EQ(field->text(), QStringLiteral("Ab1"));
    // Three characters give exactly three presses. If the field and the application-wide source
    // each reported a key, this would be 6. The capital A adds no separate Shift press.
    EXPECT_EQ(downs, 3);
    EXPECT_EQ(ups, 3);
    EXPECT_EQ(fieldDowns, 3);
    KeyEvents::removeAllListeners(&downs);
}

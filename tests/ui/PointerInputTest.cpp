/*
 * Drives presses, moves and releases into a stage and compares the event logs of the objects
 * involved. Each test picks stage coordinates that fall on known shapes, and listeners append what
 * arrives, so the expected lists show both the order of events and the object they were aimed at.
 * Together the tests fix the rules of delivery: the pressed object keeps the pointer until
 * release, events bubble to parents, and hidden objects take no presses. They also cover objects
 * that are hidden, raised or deleted in the middle of an interaction.
 */
#include "support/EventLoop.h"
#include "support/SceneDriver.h"
#include "ui/DisplayObject.h"
#include "ui/RectShape.h"
#include "ui/Stage.h"
#include "ui/TextField.h"

#include <gtest/gtest.h>

namespace {

// A stage with two buttons-to-be side by side, each recording what reaches it.
class PointerInput : public ::testing::Test
{
protected:
    // Left covers x 100 to 200 and right x 300 to 400, both y 100 to 160. So (150,130) and
    // (350,130) hit them, and (250,130) falls in the gap. The driver works on the stage by
    // reference and is therefore built last.
    void SetUp() override
    {
        stage = std::make_unique<Stage>(OsInfo::Linux);
        layer = stage->layer(Stage::Layer::Screens);
        left = new RectShape(100, 60, Theme::primary, Theme::radius, layer);
        left->setName(QStringLiteral("left"));
        left->setPos(100, 100);
        right = new RectShape(100, 60, Theme::danger, Theme::radius, layer);
        right->setName(QStringLiteral("right"));
        right->setPos(300, 100);
        driver = std::make_unique<SceneDriver>(*stage);
    }
    // The driver goes before the stage it refers to. Doing this here, and not in the destructor,
    // keeps the logs alive while the stage and its listeners are taken down.
    void TearDown() override
    {
        driver.reset();
        stage.reset();
    }
    // Logs five pointer events of an object as "type:targetName". The name is that of the object
    // the event was aimed at, not of the listener, so a parent's log shows which child an event
    // bubbled up from.
    QStringList record(DisplayObject* d)
    {
        QStringList* log = &logs[d];
        for (const QString& t :
             {DisplayObject::MOUSE_DOWN, DisplayObject::MOUSE_MOVE, DisplayObject::MOUSE_UP,
              DisplayObject::CLICK, DisplayObject::RELEASE_OUTSIDE}) {
            d->addEventListener(t, this, [log, d](const CustomEvent& e) {
                *log << e.type() + QLatin1Char(':') +
                            e.params().value(QStringLiteral("targetName")).toString();
                Q_UNUSED(d);
            });
        }
        return {};
    }

    std::unique_ptr<Stage> stage;
    // These three belong to the stage's item tree, so the fixture does not delete them.
    DisplayObject* layer = nullptr;
    RectShape* left = nullptr;
    RectShape* right = nullptr;
    std::unique_ptr<SceneDriver> driver;
    QHash<DisplayObject*, QStringList> logs;
};

} // namespace

TEST_F(PointerInput, PressAndReleaseOnAnItemGiveOneClick)
{
    record(left);
    record(right);
    driver->click(QPointF(150, 130));
    EXPECT_EQ(logs[left], QStringList({"mouseDown:left", "mouseUp:left", "click:left"}));
    EXPECT_TRUE(logs[right].isEmpty());
}

TEST_F(PointerInput, ReleaseElsewhereGivesNoClickAndTheGrabberKeepsThePointer)
{
    record(left);
    record(right);
    QStringList stageLog;
    for (const QString& t :
         {DisplayObject::MOUSE_DOWN, DisplayObject::MOUSE_MOVE, DisplayObject::MOUSE_UP}) {
        // The stage's log holds the bare event type, without a target name.
        stage->addEventListener(t, this,
                                [&stageLog](const CustomEvent& e) { stageLog << e.type(); });
    }
    driver->press(QPointF(150, 130));
    driver->move(QPointF(250, 130));
    driver->move(QPointF(350, 130)); // over the other item: it still goes to the first one
    driver->release(QPointF(350, 130));
    // The release is still delivered to the pressed object, followed by releaseOutside in place of
    // a click.
    EXPECT_EQ(logs[left], QStringList({"mouseDown:left", "mouseMove:left", "mouseMove:left",
                                       "mouseUp:left", "releaseOutside:left"}));
    EXPECT_TRUE(logs[right].isEmpty());
    EXPECT_EQ(stageLog, QStringList({"mouseDown", "mouseMove", "mouseMove", "mouseUp"}));
    EXPECT_FALSE(left->isPressed());
}

TEST_F(PointerInput, EventsBubbleFromChildToParents)
{
    auto* panel = new DisplayObject(layer);
    panel->setName(QStringLiteral("panel"));
    auto* tile = new RectShape(50, 50, Theme::panel, 0, panel);
    tile->setName(QStringLiteral("tile"));
    tile->setPos(500, 300);
    record(panel);
    record(tile);
    driver->click(QPointF(520, 320));
    EXPECT_EQ(logs[tile], QStringList({"mouseDown:tile", "mouseUp:tile", "click:tile"}));
    // The logs match to the letter because the bubbled events keep the tile as their target.
    EXPECT_EQ(logs[panel], logs[tile]);
}

TEST_F(PointerInput, HitMarginTakesPressesAroundTheChildren)
{
    auto* button = new DisplayObject(layer);
    button->setName(QStringLiteral("button"));
    button->setPos(500, 400);
    auto* face = new RectShape(80, 40, Theme::primary, Theme::radius, button);
    // With the face out of the way, the button has only its own hit area to be found by.
    face->setMouseEnabled(false);
    // The face spans x 500 to 580 and y 400 to 440, so the area taking presses reaches from 495 to
    // 585 and from 395 to 445. The clicks below at x 496 and 494 lie on either side of its left
    // edge.
    button->setHitMargin(5);
    record(button);
    // Inside the margin, outside the face.
    driver->click(QPointF(500 - 4, 400 + 20));
    EXPECT_EQ(logs[button], QStringList({"mouseDown:button", "mouseUp:button", "click:button"}));
    logs[button].clear();
    // Just outside the margin.
    driver->click(QPointF(500 - 6, 400 + 20));
    EXPECT_TRUE(logs[button].isEmpty());
    // The margin follows the scale of the layer it is in (design units).
    layer->setScale(2);
    // At scale 2 the face ends at x 1160 and this click lands at 1168. That is 8 pixels outside,
    // more than an unscaled margin of 5 but within the scaled one of 10.
    driver->click(QPointF(2 * (500 + 80 + 4), 2 * (400 + 20)));
    EXPECT_EQ(logs[button].size(), 3);
}

TEST_F(PointerInput, AControlTakesThePressesOfItsChildren)
{
    auto* button = new DisplayObject(layer);
    button->setName(QStringLiteral("key_button_7"));
    button->setPos(600, 500);
    auto* face = new RectShape(80, 56, Theme::panelRaised, Theme::radius, button);
    face->setName(QStringLiteral("face"));
    auto* label = new TextField(button);
    label->setName(QStringLiteral("text_mc"));
    label->setText(QStringLiteral("7"));
    label->setPos(30, 10);
    // Without this the label, being on top at the clicked point, would be the target.
    button->setTakesChildPresses(true);
    record(button);
    record(face);
    record(label);
    driver->click(QPointF(635, 520)); // on the label, over the face
    EXPECT_EQ(logs[button], QStringList({"mouseDown:key_button_7", "mouseUp:key_button_7",
                                         "click:key_button_7"}));
    EXPECT_TRUE(logs[face].isEmpty());
    EXPECT_TRUE(logs[label].isEmpty());
    // The lookup must name the same object as the delivery, as other tests rely on it to tell what
    // is on top.
    EXPECT_EQ(DisplayObject::targetAt(stage->scene(), QPointF(635, 520)), button);
}

TEST_F(PointerInput, InvisibleOrFullyTransparentObjectsTakeNoPresses)
{
    record(left);
    left->setVisible(false);
    driver->click(QPointF(150, 130));
    left->setVisible(true);
    left->setAlpha(0);
    driver->click(QPointF(150, 130));
    // Checked once for both clicks: the hidden state and zero alpha each had to leave the log
    // empty.
    EXPECT_TRUE(logs[left].isEmpty());
    // Only an alpha of exactly zero counts as absent; a barely visible object still takes the
    // press, the release and the click.
    left->setAlpha(0.01);
    driver->click(QPointF(150, 130));
    EXPECT_EQ(logs[left].size(), 3);
}

TEST_F(PointerInput, AnObjectOnTopCoversWhatIsBeneath)
{
    record(left);
    // The fill is transparent, but the object's own alpha is untouched. What an item paints does
    // not decide whether it can be hit.
    auto* veil = new RectShape(960, 720, Qt::transparent, 0, stage->layer(Stage::Layer::Overlays));
    veil->setName(QStringLiteral("veil"));
    record(veil);
    driver->click(QPointF(150, 130));
    EXPECT_TRUE(logs[left].isEmpty());
    EXPECT_EQ(logs[veil].size(), 3);
}

TEST_F(PointerInput, AClickHandlerMayRemoveTheTarget)
{
    bool clicked = false;
    left->addEventListener(DisplayObject::CLICK, this, [&](const CustomEvent&) {
        clicked = true;
        delete left;
        left = nullptr;
    });
    driver->click(QPointF(150, 130));
    EXPECT_TRUE(clicked);
    // A second click, on the other object, sends the pointer handling through again after the
    // first target is gone, so nothing may still refer to it.
    driver->click(QPointF(350, 130));
}

TEST_F(PointerInput, HidingThePressedObjectEndsItsGrabButTheStageFollowsThePointer)
{
    record(left);
    QStringList stageLog;
    for (const QString& t : {DisplayObject::MOUSE_MOVE, DisplayObject::MOUSE_UP}) {
        stage->addEventListener(t, this, [&stageLog](const CustomEvent& e) {
            // The position is logged as well, to show that the stage gets current coordinates once
            // no object holds the pointer.
            stageLog << e.type() + QLatin1Char('@') +
                            QString::number(e.params().value("stageY").toInt());
        });
    }
    driver->press(QPointF(150, 130));
    left->setVisible(false); // as a list hides its live items behind a picture while dragging
    EXPECT_FALSE(left->isPressed());
    driver->move(QPointF(150, 200));
    driver->release(QPointF(150, 220));
    // Hiding drops the grab silently: the object gets neither a mouseUp nor a releaseOutside
    // afterwards.
    EXPECT_EQ(logs[left], QStringList({"mouseDown:left"}));
    EXPECT_EQ(stageLog, QStringList({"mouseMove@200", "mouseUp@220"}));
    EXPECT_EQ(stage->pointerPosition(), QPointF(150, 220));
}

TEST_F(PointerInput, BringingToFrontPutsAnObjectAboveItsSiblingsAndKeepsTheFocus)
{
    auto* dialog = new DisplayObject(layer);
    auto* panel = new RectShape(400, 300, Theme::panel, Theme::radius, dialog);
    panel->setName(QStringLiteral("dialog_panel"));
    panel->setPos(50, 50);
    auto* field = new TextField(dialog);
    field->setEditable(true);
    field->setBox(200, 40);
    field->setPos(100, 100);
    auto* cover = new RectShape(960, 720, Theme::dim, 0, layer); // added later: on top
    cover->setName(QStringLiteral("cover"));
    // The panel spans 50 to 450 by 50 to 350 and the field ends at y 140. So (300,300) lies on the
    // panel, clear of the field, and under the cover.
    EXPECT_EQ(DisplayObject::targetAt(stage->scene(), QPointF(300, 300)), cover);
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    dialog->bringToFront();
    EXPECT_EQ(DisplayObject::targetAt(stage->scene(), QPointF(300, 300)), panel);
    // QGraphicsScene takes the focus from an item that leaves it, so raising must not go through
    // removing the dialog and adding it again.
    EXPECT_TRUE(field->hasFocus());
    // The child list follows the stacking order, with the topmost last.
    EXPECT_EQ(layer->displayChildren().last(), dialog);
    layer->addChild(cover); // adding a child that is already there raises it
    EXPECT_EQ(DisplayObject::targetAt(stage->scene(), QPointF(300, 300)), cover);
    EXPECT_EQ(field->scene(), stage->scene());
}

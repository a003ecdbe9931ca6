#include "ListTestItems.h"

#include "shell/GlobalStore.h"
#include "shell/ScrollList.h"
#include "support/EventLoop.h"
#include "support/FakeClockScope.h"
#include "support/SceneDriver.h"
#include "support/SceneRenderer.h"
#include "ui/RectShape.h"
#include "ui/Stage.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr qreal kListX = 100;
constexpr qreal kListY = 100;

QVariantList rows(int n)
{
    QVariantList out;
    for (int i = 0; i < n; ++i) {
        out << QVariantMap{{"title", QStringLiteral("Row %1").arg(i)}};
    }
    return out;
}

// A real stage with one list on it at (100, 100), driven by the pointer, on a fake clock.
class ScrollListScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        stage = std::make_unique<Stage>(OsInfo::Linux);
        stage->resize(QSize(960, 720));
        GlobalStore::setObject(GlobalStore::STAGE, stage.get());
        GlobalStore::set(GlobalStore::RESCALE_RATIO, 1);
        GlobalStore::set(GlobalStore::SLIDER_USE_BITMAP, true);
        GlobalStore::set(GlobalStore::SLIDER_USE_SMOOTHING, true);
        driver = std::make_unique<SceneDriver>(*stage);
    }
    void TearDown() override
    {
        driver.reset();
        delete list;
        stage.reset();
    }

    ScrollList* makeList(int n, qreal height = 400,
                         ScrollList::Layout layout = ScrollList::Layout::Stack, qreal width = 480)
    {
        delete list;
        list = new ScrollList(QRectF(kListX, kListY, width, height), layout);
        list->setItemFactory([layout](int i, const QVariantMap& r) -> ScrollListItem* {
            if (layout == ScrollList::Layout::Grid) {
                return new TestTileItem(i, r);
            }
            return new TestRowItem(i, r);
        });
        stage->layer(Stage::Layer::Screens)->addChild(list);
        list->_populateList(rows(n));
        list->_render();
        return list;
    }
    // A point on the list, `y` design units below its top.
    static QPointF at(qreal y) { return QPointF(kListX + 200, kListY + y); }
    void step(qint64 ms) { clock.advance(ms); }
    // Drags the content to `position` and lets go without speed; it then settles.
    void dragTo(qreal position)
    {
        const qreal startY = 380;
        const qreal start = list->position();
        driver->press(at(startY));
        step(10);
        driver->move(at(startY - 20));
        step(100);
        driver->move(at(startY + position - start));
        step(60);
        driver->move(at(startY + position - start));
        step(300);
        driver->release(at(startY + position - start));
        step(300);
    }

    FakeClockScope clock;
    std::unique_ptr<Stage> stage;
    std::unique_ptr<SceneDriver> driver;
    ScrollList* list = nullptr;
};

} // namespace

TEST_F(ScrollListScene, NineteenUnitsAreATapTwentyADragThatNeverTaps)
{
    makeList(30);
    EventRecorder taps(list->events(), {"rowTapped"});

    driver->press(at(2 * 51 + 25));
    step(16);
    driver->move(at(2 * 51 + 25 + 19));
    driver->release(at(2 * 51 + 25 + 19));
    ASSERT_EQ(taps.count("rowTapped"), 1);
    EXPECT_EQ(taps.last("rowTapped")->params().value("id").toInt(), 2);
    EXPECT_DOUBLE_EQ(list->position(), 0);

    step(1000);
    driver->press(at(300));
    step(16);
    driver->move(at(280));
    // The content jumps to follow the pointer from the press point.
    EXPECT_DOUBLE_EQ(list->position(), -20);
    EXPECT_TRUE(list->_isMoving());
    EXPECT_TRUE(list->bitmapMode());
    driver->release(at(280));
    EXPECT_EQ(taps.count("rowTapped"), 1);
    step(11000);
    EXPECT_FALSE(list->_isMoving());
    EXPECT_FALSE(list->bitmapMode());
    EXPECT_EQ(taps.count("rowTapped"), 1);
}

TEST_F(ScrollListScene, ThresholdIsInDesignUnitsOnAScaledStage)
{
    GlobalStore::set(GlobalStore::RESCALE_RATIO, 1.8);
    makeList(30);
    EventRecorder taps(list->events(), {"rowTapped"});
    // 30 stage pixels are under 20 design units at 1.8 pixels per unit.
    driver->press(at(55));
    driver->move(at(85));
    driver->release(at(85));
    EXPECT_EQ(taps.count("rowTapped"), 1);
    EXPECT_FALSE(list->bitmapMode());
    step(1000);
    driver->press(at(55));
    driver->move(at(91));
    EXPECT_TRUE(list->_isMoving());
    driver->release(at(91));
    EXPECT_EQ(taps.count("rowTapped"), 1);
}

TEST_F(ScrollListScene, PastEitherEndTheContentMovesAtHalfSpeedAndSettlesBack)
{
    makeList(30); // 1,530 units in 400: positions 0 ... -1,130
    driver->press(at(100));
    step(16);
    driver->move(at(120));
    driver->move(at(200));
    EXPECT_DOUBLE_EQ(list->position(), 50); // 100 down from 0
    driver->release(at(200));
    step(200);
    EXPECT_GT(list->position(), 0);
    EXPECT_TRUE(list->_isMoving());
    step(50);
    EXPECT_DOUBLE_EQ(list->position(), 0);
    EXPECT_FALSE(list->_isMoving());
    EXPECT_FALSE(list->bitmapMode());

    // Content shorter than the viewport: half speed upwards too, and back to 0.
    makeList(5);
    driver->press(at(200));
    step(16);
    driver->move(at(180));
    driver->move(at(100));
    EXPECT_DOUBLE_EQ(list->overlap(), 0);
    EXPECT_DOUBLE_EQ(list->position(), -50);
    driver->release(at(100));
    step(250);
    EXPECT_DOUBLE_EQ(list->position(), 0);
}

TEST_F(ScrollListScene, ReleaseVelocityComesFromTheOlderSample)
{
    makeList(100);
    driver->press(at(300));
    step(20);
    driver->move(at(280)); // -20; the samples stay within 50 ms
    step(40);
    driver->move(at(260)); // 60 ms: older = press (0), newer = -40 at 60
    step(40);
    driver->move(at(240)); // 100 ms: older = -40 at 60, newer = -60 at 100
    step(20);
    driver->release(at(240)); // 120 ms: (-60 - -40) / 0.06 s
    const double v = -20.0 / 0.06;
    EXPECT_NEAR(list->glide().startSpeed(), v, 1e-6);
    EXPECT_NEAR(list->glide().seconds, -v / 200, 1e-9);
    EXPECT_NEAR(list->glide().to, -60 + v * (-v / 200) / 5, 1e-6);
    step(2000);
    EXPECT_NEAR(list->position(), -60 + v * (-v / 200) / 5, 1e-6);
}

TEST_F(ScrollListScene, GlidesAreClampedInTimeAndEndExactlyAtTheLimit)
{
    // A fast throw towards the bottom ends exactly at top - overlap, never beyond it.
    makeList(30);
    driver->press(at(380));
    step(10);
    driver->move(at(360));
    step(41);
    driver->move(at(125));
    driver->release(at(125));
    EXPECT_DOUBLE_EQ(list->glide().to, -1130);
    double lowest = 0;
    for (int i = 0; i < 200 && list->_isMoving(); ++i) {
        step(16);
        lowest = std::min(lowest, list->position());
    }
    EXPECT_DOUBLE_EQ(list->position(), -1130);
    EXPECT_GE(lowest, -1130);

    // A very fast throw on a long list glides for 10 s, not longer.
    makeList(1000);
    driver->press(at(380));
    step(10);
    driver->move(at(360));
    step(41);
    driver->move(at(125)); // 255 units in 51 ms: 5,000 units per second
    driver->release(at(125));
    EXPECT_NEAR(list->glide().startSpeed(), -5000, 1e-6);
    EXPECT_DOUBLE_EQ(list->glide().seconds, 10);
    step(9900);
    EXPECT_TRUE(list->_isMoving());
    step(100);
    EXPECT_FALSE(list->_isMoving());
    EXPECT_DOUBLE_EQ(list->position(), -255 - 10000);

    // A release without speed still takes the shortest glide.
    driver->press(at(200));
    driver->release(at(200));
    EXPECT_DOUBLE_EQ(list->glide().seconds, 0.25);
}

TEST_F(ScrollListScene, APressCatchesAGlideAndDragsAtOnce)
{
    makeList(100);
    EventRecorder taps(list->events(), {"rowTapped"});
    driver->press(at(380));
    step(10);
    driver->move(at(360));
    step(41);
    driver->move(at(125));
    driver->release(at(125));
    step(500);
    ASSERT_TRUE(list->isGliding());
    ASSERT_TRUE(list->bitmapMode());
    const double caught = list->position();

    driver->press(at(200));
    step(500);
    EXPECT_DOUBLE_EQ(list->position(), caught); // stopped where it was
    driver->move(at(195));                      // no 20-unit threshold
    EXPECT_DOUBLE_EQ(list->position(), caught - 5);
    driver->release(at(195));
    step(300);
    EXPECT_FALSE(list->_isMoving());
    EXPECT_FALSE(list->bitmapMode());
    EXPECT_EQ(taps.count("rowTapped"), 0);
    EXPECT_LE(list->position(), 0);
    EXPECT_GE(list->position(), -list->overlap());
}

TEST_F(ScrollListScene, DeleteWhileMovingIsIgnoredAtRestTheContentSettlesWithinNewLimits)
{
    makeList(30);
    driver->press(at(300));
    step(10);
    driver->move(at(280));
    list->_deleteItem(3);
    EXPECT_EQ(list->_items().size(), 30);
    driver->release(at(280));
    step(11000);
    list->_deleteItem(3);
    EXPECT_EQ(list->_items().size(), 29);

    dragTo(-1079); // the bottom of 29 rows: 1,479 - 400
    ASSERT_DOUBLE_EQ(list->position(), -1079);
    for (int id : {25, 26, 27, 28, 29}) {
        list->_deleteItem(id);
    }
    step(300);
    EXPECT_EQ(list->_items().size(), 24);
    EXPECT_DOUBLE_EQ(list->position(), -(24 * 51 - 400));
    // Stacked again without gaps, ids kept.
    EXPECT_DOUBLE_EQ(list->_items().at(3)->y(), 3 * 51);
    EXPECT_EQ(list->_items().at(3)->_id(), 4);
}

TEST_F(ScrollListScene, GridRowsHoldAsManyTilesAsFitTheWidth)
{
    struct Case
    {
        qreal width;
        int perRow;
    };
    for (const Case c : {Case{439, 2}, Case{420, 2}, Case{419, 1}, Case{100, 1}, Case{860, 4}}) {
        makeList(9, 400, ScrollList::Layout::Grid, c.width);
        const auto& items = list->_items();
        for (int i = 0; i < items.size(); ++i) {
            EXPECT_DOUBLE_EQ(items[i]->x(), (i % c.perRow) * 210) << c.width << " item " << i;
            EXPECT_DOUBLE_EQ(items[i]->y(), (i / c.perRow) * 68) << c.width << " item " << i;
        }
        EXPECT_DOUBLE_EQ(list->contentHeight(), ((9 + c.perRow - 1) / c.perRow) * 68);
    }
}

TEST_F(ScrollListScene, RegenerateKeepsThePositionAndTheNextReleaseHonoursNewLimits)
{
    makeList(30);
    dragTo(-600);
    ASSERT_DOUBLE_EQ(list->position(), -600);
    list->_regenerateList(QRectF(kListX, kListY, 480, 1400));
    EXPECT_DOUBLE_EQ(list->position(), -600);
    EXPECT_DOUBLE_EQ(list->_content()->y(), -600);
    driver->press(at(300));
    driver->release(at(300));
    step(300);
    EXPECT_DOUBLE_EQ(list->position(), -(1530 - 1400));
}

TEST_F(ScrollListScene, DragFramesAndGlideStepsCostTheSameForAThousandRowsAsForTen)
{
    struct Cost
    {
        int itemPaintsPerFrame = 0;
        int contentMoves = 0;
        int itemsInPictures = 0;
    };
    auto measure = [&](int n) {
        makeList(n);
        SceneRenderer::renderStage(*stage);
        const ScrollList::Stats before = list->stats();
        driver->press(at(300));
        step(16);
        driver->move(at(280)); // the drag starts, the picture is taken
        SceneRenderer::renderStage(*stage);
        PaintCounter::paints = 0;
        for (int i = 1; i <= 10; ++i) {
            step(16);
            driver->move(at(280 - 5 * i));
            SceneRenderer::renderStage(*stage);
        }
        driver->release(at(230));
        for (int i = 0; i < 10; ++i) {
            step(16);
            SceneRenderer::renderStage(*stage);
        }
        Cost c;
        c.itemPaintsPerFrame = PaintCounter::paints / 20;
        c.contentMoves = list->stats().contentMoves - before.contentMoves;
        c.itemsInPictures = list->stats().itemsPainted - before.itemsPainted;
        step(11000);
        return c;
    };
    const Cost small = measure(10);
    const Cost large = measure(1000);
    EXPECT_EQ(small.itemPaintsPerFrame, 0);
    EXPECT_EQ(large.itemPaintsPerFrame, 0);
    EXPECT_EQ(small.contentMoves, 0);
    EXPECT_EQ(large.contentMoves, 0);
    // The picture holds the band around the viewport, not the whole list.
    EXPECT_EQ(small.itemsInPictures, 10);
    EXPECT_LE(large.itemsInPictures, 3 * 400 / 51 + 2);
    // After the glide the live rows are back, and in place; only those in the viewport are
    // shown, so the scene walks and draws no more of a long list than of a short one.
    EXPECT_FALSE(list->bitmapMode());
    EXPECT_DOUBLE_EQ(list->_content()->y(), list->position());
    EXPECT_DOUBLE_EQ(list->_content()->opacity(), 1);
    int shown = 0;
    for (const ScrollListItem* item : list->_items()) {
        if (item->isVisible()) {
            ++shown;
            EXPECT_LT(item->y() + list->position(), 400);
            EXPECT_GT(item->y() + item->_h() + list->position(), 0);
        }
    }
    EXPECT_GE(shown, 400 / 51);
    EXPECT_LE(shown, 400 / 51 + 2);
    PaintCounter::paints = 0;
    SceneRenderer::renderStage(*stage);
    EXPECT_EQ(PaintCounter::paints, shown);
}

TEST_F(ScrollListScene, ASingleListScrollsItsOnePanelAndPassesItsActionsOn)
{
    delete list;
    list = new ScrollList(QRectF(kListX, kListY, 480, 400), ScrollList::Layout::Single);
    stage->layer(Stage::Layer::Screens)->addChild(list);
    auto* panel = new RectShape(480, 1000, Theme::panel, 0);
    list->_loadItem(panel);
    list->_render();
    EXPECT_DOUBLE_EQ(list->contentHeight(), 1000);
    EventRecorder actions(list->events(), {"action"});
    panel->dispatchEvent("action", {{"type", "print"}});
    ASSERT_EQ(actions.events().size(), 1);
    EXPECT_EQ(actions.events()[0].params().value("type"), "print");

    // The panel decides when a press becomes a drag, as items do.
    driver->press(at(300));
    panel->dispatchEvent(ScrollListItem::MOVE_UP_DOWN, {{"id", 0}});
    step(16);
    driver->move(at(100));
    EXPECT_DOUBLE_EQ(list->position(), -200);
    EXPECT_TRUE(list->bitmapMode());
    driver->move(at(-500)); // 800 up: 200 past the bottom, half of it shows
    EXPECT_DOUBLE_EQ(list->position(), -700);
    driver->release(at(-500));
    step(11000);
    EXPECT_DOUBLE_EQ(list->position(), -600);
    EXPECT_DOUBLE_EQ(panel->y() + list->_content()->y(), -600);
}

TEST_F(ScrollListScene, AddingWithFocusShowsTheNewItemOnlyWhenTheItemsOverflow)
{
    makeList(6);                                                  // 306 of 400
    list->_addItem(QVariantMap{{"title", "Row 6"}}, false, true); // 357: still fits
    EXPECT_DOUBLE_EQ(list->position(), 0);
    ScrollListItem* last = list->_addItem(QVariantMap{{"title", "Row 7"}}, false, true);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->_id(), 7);
    EXPECT_DOUBLE_EQ(last->y(), 7 * 51);
    EXPECT_DOUBLE_EQ(list->position(), -(7 * 51 - 400 + 51));
    EXPECT_TRUE(last->isVisible());

    // The records handed out are the items' own.
    (*list->_getList().at(7))["title"] = "changed";
    EXPECT_EQ(last->_itemData().value("title"), "changed");
}

TEST_F(ScrollListScene, AGridMakesItsTilesAsTheyScrollIntoView)
{
    // 5000 tiles, two a row of 68: the height is the whole grid's from the start, but only
    // the tiles near the viewport are made; the rest come as the list moves, in the places
    // the full layout gives them.
    delete list;
    list = new ScrollList(QRectF(kListX, kListY, 480, 400), ScrollList::Layout::Grid);
    int made = 0;
    list->setItemFactory([&made](int i, const QVariantMap& r) -> ScrollListItem* {
        ++made;
        return new TestTileItem(i, r);
    });
    stage->layer(Stage::Layer::Screens)->addChild(list);
    list->_populateList(rows(5000), true);
    list->_render();
    EXPECT_EQ(list->itemCount(), 5000);
    EXPECT_DOUBLE_EQ(list->contentHeight(), 2500 * 68);
    EXPECT_LE(made, 2 * (2 * 400 / 68 + 2));
    EXPECT_GE(made, 2 * (400 / 68 + 1));
    SceneRenderer::renderStage(*stage);

    for (int position = -300; position >= -3000; position -= 300) {
        dragTo(position); // drags that stay on the list
    }
    ASSERT_DOUBLE_EQ(list->position(), -3000);
    step(1000);
    EXPECT_FALSE(list->bitmapMode());
    const int afterDrag = made;
    EXPECT_LT(afterDrag, 5000 / 10);
    SceneRenderer::renderStage(*stage);

    // Asking for every item makes the rest, laid out as the grid lays them.
    const auto& items = list->_items();
    EXPECT_EQ(made, 5000);
    ASSERT_EQ(items.size(), 5000);
    for (int i : {0, 1, 2, 87, 88, 4999}) {
        EXPECT_DOUBLE_EQ(items[i]->x(), (i % 2) * 210) << i;
        EXPECT_DOUBLE_EQ(items[i]->y(), (i / 2) * 68) << i;
    }
    EXPECT_TRUE(items[0]->_selected());
    int shown = 0;
    for (const ScrollListItem* item : items) {
        if (item->isVisible()) {
            ++shown;
            EXPECT_LT(item->y() - 3000, 400);
            EXPECT_GT(item->y() + 68 - 3000, 0);
        }
    }
    // Every tile reaching into the viewport was made and shows: rows 44 to 49.
    EXPECT_EQ(shown, 2 * 6);
    EXPECT_DOUBLE_EQ(list->contentHeight(), 2500 * 68);
}

TEST_F(ScrollListScene, RecordsAppendedToAGridFollowItsTilesInTheirPlaces)
{
    // Five tiles, all made (the last row half full), then 995 more arrive: they continue the
    // grid from the empty half, count at once in the height, and are made as they come near.
    delete list;
    list = new ScrollList(QRectF(kListX, kListY, 480, 400), ScrollList::Layout::Grid);
    int made = 0;
    list->setItemFactory([&made](int i, const QVariantMap& r) -> ScrollListItem* {
        ++made;
        return new TestTileItem(i, r);
    });
    stage->layer(Stage::Layer::Screens)->addChild(list);
    list->_populateList(rows(5));
    list->_render();
    ASSERT_EQ(made, 5);
    ASSERT_DOUBLE_EQ(list->contentHeight(), 3 * 68);
    list->appendToGrid(rows(995));
    EXPECT_EQ(list->itemCount(), 1000);
    EXPECT_DOUBLE_EQ(list->contentHeight(), 500 * 68);
    EXPECT_LT(made, 60);
    for (int position = -250; position >= -1000; position -= 250) {
        dragTo(position); // drags that stay on the list
    }
    ASSERT_DOUBLE_EQ(list->position(), -1000);
    step(1000);
    EXPECT_FALSE(list->bitmapMode());
    EXPECT_LT(made, 200);
    const auto& items = list->_items();
    ASSERT_EQ(items.size(), 1000);
    int shown = 0;
    for (int i = 0; i < 1000; ++i) {
        const ScrollListItem* item = items[i];
        EXPECT_DOUBLE_EQ(item->x(), (i % 2) * 210) << i;
        EXPECT_DOUBLE_EQ(item->y(), (i / 2) * 68) << i;
        EXPECT_EQ(item->_itemData().value("title").toString(),
                  QStringLiteral("Row %1").arg(i < 5 ? i : i - 5))
            << i;
        shown += item->isVisible() ? 1 : 0;
    }
    // Rows 14 to 20 reach into the viewport at 1000 units down.
    EXPECT_EQ(shown, 2 * 7);

    // A list that is no grid takes nothing appended.
    makeList(3);
    list->appendToGrid(rows(2));
    EXPECT_EQ(list->itemCount(), 3);
}

TEST_F(ScrollListScene, APanelThatGrowsAfterItsFirstLayoutIsMeasuredAgain)
{
    delete list;
    list = new ScrollList(QRectF(kListX, kListY, 480, 400), ScrollList::Layout::Single);
    stage->layer(Stage::Layer::Screens)->addChild(list);
    auto* panel = new RectShape(480, 100, Theme::panel, 0);
    list->_loadItem(panel);
    list->_render();
    EXPECT_DOUBLE_EQ(list->contentHeight(), 100);

    // Its data arrives: the panel grows and says so; the list scrolls to the new end.
    panel->setSize(480, 1000);
    panel->dispatchEvent(ScrollListItem::RERENDER_LIST);
    EXPECT_DOUBLE_EQ(list->contentHeight(), 1000);
    driver->press(at(350));
    panel->dispatchEvent(ScrollListItem::MOVE_UP_DOWN, {{"id", 0}});
    step(16);
    driver->move(at(-350)); // 700 up: 100 past the new end
    driver->release(at(-350));
    step(11000);
    EXPECT_DOUBLE_EQ(list->position(), -600);

    // And shrinks again: the next release settles within the new limits.
    panel->setSize(480, 500);
    panel->dispatchEvent(ScrollListItem::RERENDER_LIST);
    EXPECT_DOUBLE_EQ(list->contentHeight(), 500);
    driver->click(at(200));
    step(11000);
    EXPECT_DOUBLE_EQ(list->position(), -100);
}

TEST_F(ScrollListScene, TheWheelScrollsWithinTheEndsAndLeavesADragAlone)
{
    makeList(20); // 20 rows of 51 in 400: ends at 0 and -620
    struct Case
    {
        int notches;
        double position;
    };
    const QList<Case> cases = {
        {1, 0},      // already at the top
        {-1, -60},   // one notch, 60 units
        {-3, -240},  //
        {-20, -620}, // held at the end, no stretch
        {-1, -620},  //
        {2, -500},   //
        {30, 0},     // held at the top
    };
    for (const Case& c : cases) {
        driver->wheel(at(200), c.notches);
        EXPECT_DOUBLE_EQ(list->position(), c.position) << c.notches;
        EXPECT_FALSE(list->bitmapMode());
    }
    // Beside the list the wheel does nothing to it.
    driver->wheel(QPointF(kListX + 600, kListY + 200), -2);
    EXPECT_DOUBLE_EQ(list->position(), 0);

    // During a drag the finger keeps the list.
    driver->press(at(300));
    step(16);
    driver->move(at(270));
    const double dragged = list->position();
    driver->wheel(at(270), -3);
    EXPECT_DOUBLE_EQ(list->position(), dragged);
    driver->release(at(270));
    step(11000);

    // A wheel turn stops a glide where it is and moves on from there.
    dragTo(-300);
    driver->press(at(300));
    step(10);
    driver->move(at(250));
    step(20);
    driver->move(at(100));
    step(20);
    driver->release(at(100));
    step(100);
    ASSERT_TRUE(list->isGliding());
    const double gliding = list->position();
    driver->wheel(at(200), 1);
    EXPECT_FALSE(list->isGliding());
    EXPECT_DOUBLE_EQ(list->position(), std::min(0.0, gliding + 60));
    EXPECT_FALSE(list->bitmapMode());
}

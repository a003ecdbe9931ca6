// The checkout's three lists on the real stage, driven by the pointer on a fake clock: the
// rows they show, selection, the swipe to a delete button and its hand-over to the list's
// drag, deleting, and the new-row highlight and focus.
#include "checkout/PaymentTypeOption.h"
#include "checkout/PrintDialog/PaymentTypeList.h"
#include "checkout/PrintDialog/PaymentsList.h"
#include "checkout/PrintDialog/VoidPartList.h"
#include "checkout/PrintDialog/VoidPartListItem.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "shell/GlobalStore.h"
#include "ui/Stage.h"
#include "ui/TextField.h"

#include "support/EventLoop.h"
#include "support/FakeClockScope.h"
#include "support/PublishedStage.h"
#include "support/QtPrinters.h"
#include "support/SceneDriver.h"
#include "support/TempDataDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr qreal kListX = 100;
constexpr qreal kListY = 100;

QVariantMap reference(qint64 number, const QVariantMap& extra = {})
{
    QVariantMap r{{"id", number},         {"type", "invoice"},
                  {"doc_format", 2},      {"doc_number", number},
                  {"doc_prefix", "2026"}, {"business_premise_prefix", "PP1"},
                  {"pos_prefix", "BLG1"}, {"doc_datetime", "2026-03-01 10:05:00"},
                  {"total_price", 3.6}};
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        r.insert(it.key(), it.value());
    }
    return r;
}

QString text(const QGraphicsItem* row, const QString& name)
{
    const auto* item = static_cast<const ScrollListItem*>(row);
    const auto* t = qobject_cast<const TextField*>(item->findByName(name));
    return t ? t->text() : QStringLiteral("<none>");
}

class CheckoutListsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = std::make_unique<TempDataDir>();
        Settings::_init();
        Settings::_writeLocalSettings(SettingsKeys::number_decimal_separator, ",");
        Settings::_writeLocalSettings(SettingsKeys::number_thousand_separator, ".");
        Settings::_writeLocalSettings(SettingsKeys::number_decimal_precision, "2");
        Settings::_writeLocalSettings(SettingsKeys::date_format, "d.m.Y");
        Settings::_writeLocalSettings(SettingsKeys::time_format, "1");
        Settings::_writeLocalSettings(SettingsKeys::doc_num_length, "6");
        LangPack::_loadLangPack("en");
        stage = publishedStage(QSize(960, 720), 1);
        driver = std::make_unique<SceneDriver>(*stage);
    }
    void TearDown() override
    {
        driver.reset();
        delete voidList;
        delete typeList;
        delete paymentsList;
        stage.reset();
        GlobalStore::set(GlobalStore::STAGE, QVariant());
        dir.reset();
    }
    // A list of references 255 high (five rows) at (100, 100), rendered as the dialog does.
    VoidPartList* makeVoidList(int rows, bool deletable, qreal height = 255)
    {
        delete voidList;
        voidList = new VoidPartList(QRectF(kListX, kListY, VoidPartListItem::W, height));
        stage->layer(Stage::Layer::Screens)->addChild(voidList);
        QVariantList records;
        for (int i = 0; i < rows; ++i) {
            records << reference(i + 1);
        }
        voidList->_populateList(records, deletable);
        voidList->_render();
        return voidList;
    }
    VoidPartListItem* row(int i) const
    {
        return static_cast<VoidPartListItem*>(voidList->_items().at(i));
    }
    // A point on row i of the list, x units from its left edge.
    QPointF onRow(int i, qreal x = 200) const
    {
        return QPointF(kListX + x, kListY + voidList->position() + i * VoidPartListItem::H + 25);
    }
    void step(qint64 ms)
    {
        for (qint64 s = 0; s < ms; s += 16) {
            clock.advance(16);
        }
        testloop::runUntilIdle();
    }

    FakeClockScope clock;
    std::unique_ptr<TempDataDir> dir;
    std::unique_ptr<Stage> stage;
    std::unique_ptr<SceneDriver> driver;
    VoidPartList* voidList = nullptr;
    PaymentTypeList* typeList = nullptr;
    PaymentsList* paymentsList = nullptr;
};

} // namespace

// One decision at 20 units: a row with a delete button swipes when the move is mainly
// sideways, and from then on the list stays where it is whatever the pointer does; every other
// move hands the press to the list's drag, and the row stays closed.
TEST_F(CheckoutListsTest, AReferenceRowSwipesOrHandsOverToTheListNeverBoth)
{
    struct Case
    {
        const char* name;
        bool deletable;
        bool startOpen;
        QPointF first;    // the move that decides, from the press point
        QPointF drift;    // where the pointer goes on to before the release
        qreal offsetHeld; // the content's offset before the release
        bool listDrags;
        qreal offsetSettled; // after the release and the glide
    };
    const Case cases[] = {
        {"sideways, then down", true, false, {-30, 5}, {-30, 60}, -30, false, -51},
        {"sideways, then up", true, false, {-30, -5}, {-40, -70}, -40, false, -51},
        {"sideways a little, then down", true, false, {-22, 3}, {-24, 80}, -24, false, 0},
        {"open row swiped right, then down", true, true, {30, 2}, {40, 50}, -11, false, 0},
        {"down first", true, false, {5, 30}, {-60, 60}, 0, true, 0},
        {"diagonal, equal distances", true, false, {-25, 25}, {-60, 30}, 0, true, 0},
        {"sideways on a row without delete button", false, false, {-30, 5}, {-30, 60}, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeVoidList(8, c.deletable);
        if (c.startOpen) {
            driver->drag(onRow(1), onRow(1) - QPointF(60, 0), 6, [this] { clock.advance(16); });
            step(700);
            ASSERT_DOUBLE_EQ(row(1)->offset(), -VoidPartListItem::H);
        }
        EventRecorder moves(row(1)->events(), {"moveUpDown"});
        const QPointF press = onRow(1);
        driver->press(press);
        step(16);
        driver->move(press + c.first);
        step(16);
        driver->move(press + (c.first + c.drift) / 2);
        step(16);
        driver->move(press + c.drift);
        step(16);
        EXPECT_DOUBLE_EQ(row(1)->offset(), c.offsetHeld);
        EXPECT_EQ(moves.count("moveUpDown") > 0, c.listDrags);
        EXPECT_EQ(voidList->position() != 0, c.listDrags) << voidList->position();
        EXPECT_EQ(voidList->_isMoving(), c.listDrags);
        driver->release(press + c.drift);
        step(3000);
        EXPECT_DOUBLE_EQ(row(1)->offset(), c.offsetSettled);
        if (!c.listDrags) {
            EXPECT_DOUBLE_EQ(voidList->position(), 0);
        }
    }
}

// The release point decides: half the button's width or more opens the row.
TEST_F(CheckoutListsTest, ASwipeOpensFromHalfTheButtonsWidth)
{
    const struct
    {
        qreal offset;
        qreal settled;
    } table[] = {{-25.5, -51}, {-25.4, 0}, {-51, -51}, {0, 0}, {-10, 0}, {-40, -51}};
    for (const auto& t : table) {
        EXPECT_DOUBLE_EQ(VoidPartListItem::settleOffset(t.offset), t.settled) << t.offset;
    }
    // The same through the pointer, on whole pixels.
    for (const auto& [dx, settled] : {std::pair<qreal, qreal>{-26, -51}, {-25, 0}}) {
        makeVoidList(3, true);
        EventRecorder rerender(row(0)->events(), {"rerenderList"});
        driver->drag(onRow(0), onRow(0) + QPointF(dx, 0), 5, [this] { clock.advance(16); });
        step(700);
        EXPECT_DOUBLE_EQ(row(0)->offset(), settled) << dx;
        EXPECT_EQ(rerender.count("rerenderList"), 1) << "once the glide ends";
        // Nothing of the content shows outside the row: the button is under it until opened.
        EXPECT_TRUE(row(0)->flags() & QGraphicsItem::ItemClipsChildrenToShape);
    }
}

// A tap on a row's content selects it; on an open row's button it deletes the row, the rest
// close up and a new row gets a new id. While the list moves a delete is ignored.
TEST_F(CheckoutListsTest, TapsSelectOrDeleteAndTheRowsCloseUp)
{
    makeVoidList(3, true);
    EventRecorder selected(voidList->events(), {"itemSelected"});
    driver->click(onRow(1));
    ASSERT_EQ(selected.count("itemSelected"), 1);
    EXPECT_EQ(selected.last("itemSelected")->params().value("doc_number").toInt(), 2);

    driver->drag(onRow(1), onRow(1) - QPointF(60, 0), 6, [this] { clock.advance(16); });
    step(700);
    ASSERT_DOUBLE_EQ(row(1)->offset(), -51);
    // The open row stays open; its content still selects.
    step(5000);
    EXPECT_DOUBLE_EQ(row(1)->offset(), -51);
    driver->click(onRow(1, 100));
    EXPECT_EQ(selected.count("itemSelected"), 2);
    driver->click(onRow(1, VoidPartListItem::W - 25));
    step(1000);
    ASSERT_EQ(voidList->_items().size(), 2);
    EXPECT_EQ(selected.count("itemSelected"), 2) << "the button does not select";
    EXPECT_EQ(voidList->_getList().value(1).toMap().value("doc_number").toInt(), 3);
    EXPECT_DOUBLE_EQ(row(1)->y(), VoidPartListItem::H);
    voidList->_addItem(reference(9), true);
    EXPECT_EQ(row(2)->_id(), 3) << "ids are not given again";

    // A delete that comes while the list is dragged is ignored.
    driver->drag(onRow(0), onRow(0) - QPointF(60, 0), 6, [this] { clock.advance(16); });
    step(700);
    driver->press(onRow(2));
    step(16);
    driver->move(onRow(2) + QPointF(0, 40));
    ASSERT_TRUE(voidList->_isMoving());
    voidList->_deleteItem(row(0)->_id());
    EXPECT_EQ(voidList->_items().size(), 3);
    driver->release(onRow(2) + QPointF(0, 40));
    step(3000);
}

// Deleting from a list scrolled to its end glides back within the new limits.
TEST_F(CheckoutListsTest, DeletingAtTheEndOfAScrolledListGlidesBackWithinItsLimits)
{
    const struct
    {
        int rows;
        qreal settled;
    } table[] = {{8, 255 - 7 * 51.0}, {6, 0}};
    for (const auto& t : table) {
        makeVoidList(t.rows, true);
        // Scrolled to the end: the last row's bottom at the viewport's bottom.
        voidList->_focusItem(voidList->_items().last());
        ASSERT_DOUBLE_EQ(voidList->position(), 255 - t.rows * 51.0);
        const int last = t.rows - 1;
        const qreal y = kListY + voidList->position() + last * 51 + 25;
        driver->drag(QPointF(kListX + 200, y), QPointF(kListX + 140, y), 6,
                     [this] { clock.advance(16); });
        step(700);
        ASSERT_DOUBLE_EQ(row(last)->offset(), -51) << t.rows;
        driver->click(QPointF(kListX + VoidPartListItem::W - 25, y));
        step(3000);
        EXPECT_EQ(voidList->_items().size(), t.rows - 1);
        EXPECT_DOUBLE_EQ(voidList->position(), t.settled) << t.rows;
        EXPECT_FALSE(voidList->_isMoving());
    }
}

// The new-row highlight shows at once, fades after 2 s over 2 s and then asks for a redraw; a
// focused row is scrolled to the bottom edge only once the rows overflow.
TEST_F(CheckoutListsTest, ANewRowIsHighlightedAndFocusedOnlyWhenTheRowsOverflow)
{
    makeVoidList(0, true);
    for (int i = 0; i < 5; ++i) {
        voidList->_addItem(reference(i + 1), true, false, true);
        EXPECT_DOUBLE_EQ(voidList->position(), 0) << "five rows fit: no scroll";
    }
    ScrollListItem* added = voidList->_addItem(reference(6), true, true, true);
    EXPECT_DOUBLE_EQ(voidList->position(), 255 - 6 * 51.0) << "the sixth row at the bottom edge";
    auto* sixth = static_cast<VoidPartListItem*>(added);
    EventRecorder rerender(sixth->events(), {"rerenderList"});
    EXPECT_TRUE(sixth->highlight()->isVisible());
    EXPECT_DOUBLE_EQ(sixth->highlight()->opacity(), 1);
    step(1900);
    EXPECT_DOUBLE_EQ(sixth->highlight()->opacity(), 1);
    // Highlighting again starts the wait anew.
    sixth->_highlight();
    step(1900);
    EXPECT_DOUBLE_EQ(sixth->highlight()->opacity(), 1);
    step(1000);
    EXPECT_LT(sixth->highlight()->opacity(), 1);
    EXPECT_TRUE(sixth->highlight()->isVisible());
    EXPECT_EQ(rerender.count("rerenderList"), 0);
    step(1500);
    EXPECT_FALSE(sixth->highlight()->isVisible());
    EXPECT_EQ(rerender.count("rerenderList"), 1);
    EXPECT_FALSE(row(0)->highlight()->isVisible()) << "the earlier rows' highlights are over";
}

// What a reference row shows: its kind and number by the document's format, the date and
// time, and its total, "/" for none.
TEST_F(CheckoutListsTest, AReferenceRowShowsKindNumberDateAndTotal)
{
    const struct
    {
        const char* name;
        QVariantMap extra;
        const char* title;
        const char* total;
    } table[] = {
        {"format 2", {{"doc_number", 7}}, "Invoice PP1-BLG1-7", "3,60"},
        {"format 1", {{"doc_format", 1}, {"doc_number", 7}}, "Invoice BLG1-000007-2026", "3,60"},
        {"other format",
         {{"doc_format", 0}, {"doc_number", 12}},
         "Invoice BLG1-000012-2026",
         "3,60"},
        {"delivery order",
         {{"type", "delivery_order"}, {"doc_number", 3}},
         "D.Order PP1-BLG1-3",
         "3,60"},
        {"typed by hand", {{"total_price", 0}}, "Invoice PP1-BLG1-1", "/"},
        {"zero as text", {{"total_price", "0.00"}}, "Invoice PP1-BLG1-1", "/"},
        {"thousands", {{"total_price", 1234.5}}, "Invoice PP1-BLG1-1", "1.234,50"},
        {"a return", {{"total_price", -3.6}}, "Invoice PP1-BLG1-1", "-3,60"},
    };
    makeVoidList(0, false);
    for (const auto& t : table) {
        voidList->_addItem(reference(1, t.extra));
    }
    for (int i = 0; i < int(std::size(table)); ++i) {
        SCOPED_TRACE(table[i].name);
        EXPECT_EQ(text(row(i), "title_txt"), table[i].title);
        EXPECT_EQ(text(row(i), "date_txt"), "01.03.2026 10:05");
        EXPECT_EQ(text(row(i), "total_txt"), table[i].total);
        EXPECT_DOUBLE_EQ(row(i)->y(), i * 51.0);
    }
}

// A payment shows its total with two decimals whatever the precision setting says.
TEST_F(CheckoutListsTest, APaymentShowsTwoDecimalsWhateverThePrecision)
{
    for (const char* precision : {"0", "2", "3"}) {
        SCOPED_TRACE(precision);
        Settings::_writeLocalSettings(SettingsKeys::number_decimal_precision, precision);
        delete paymentsList;
        paymentsList = new PaymentsList(QRectF(kListX, kListY, 330, 150));
        stage->layer(Stage::Layer::Screens)->addChild(paymentsList);
        paymentsList->_populateList(
            {QVariantMap{{"payment_title", "Gotovina"}, {"total", 5}},
             QVariantMap{{"payment_title", "<b>Kartica</b>"}, {"total", 1234.567}},
             QVariantMap{{"payment_title", "Bon"}, {"total", -0.5}}});
        paymentsList->_render();
        const auto& items = paymentsList->_items();
        ASSERT_EQ(items.size(), 3);
        EXPECT_EQ(text(items[0], "total_txt"), "5,00");
        EXPECT_EQ(text(items[1], "total_txt"), "1.234,57");
        EXPECT_EQ(text(items[2], "total_txt"), "-0,50");
        EXPECT_EQ(text(items[1], "title_txt"), "Kartica") << "the title is marked-up text";
        EXPECT_DOUBLE_EQ(items[2]->y(), 60);
    }
}

// The type list: the empty choice after every fill, a preselection without an event, no event
// for a tap on the selected row, one selected row after a tap on another.
TEST_F(CheckoutListsTest, ThePaymentTypeListSelectsOneRow)
{
    const QVariantList types{
        QVariantMap{{"id", 1}, {"title", "Gotovina"}, {"doc_connect", false}},
        QVariantMap{{"id", 4}, {"title", "Darilni bon"}, {"doc_connect", true}},
        QVariantMap{{"id", 0}, {"title", "Postopna dobava"}, {"delivery_order", true}},
    };
    const struct
    {
        QVariantList records;
        bool selectFirst;
        qint64 selectedId;
    } fills[] = {{{}, true, 0}, {{}, false, 0}, {types, false, 0}, {types, true, 1}};
    for (const auto& f : fills) {
        delete typeList;
        typeList = new PaymentTypeList(QRectF(kListX, kListY, 330, 250));
        stage->layer(Stage::Layer::Screens)->addChild(typeList);
        EventRecorder events(typeList->events(), {"itemSelected"});
        typeList->_populateList(f.records, f.selectFirst);
        typeList->_render();
        EXPECT_EQ(typeList->_itemSelected.id, f.selectedId);
        EXPECT_EQ(typeList->_itemSelected.title.isEmpty(), f.selectedId == 0);
        EXPECT_FALSE(typeList->_itemSelected.delivery_order);
        EXPECT_EQ(events.count("itemSelected"), 0);
    }
    EventRecorder events(typeList->events(), {"itemSelected"});
    const auto& items = typeList->_items();
    driver->click(items[0]);
    EXPECT_EQ(events.count("itemSelected"), 0) << "the preselected row";
    driver->click(items[1]);
    ASSERT_EQ(events.count("itemSelected"), 1);
    EXPECT_EQ(events.last("itemSelected")->params().value("id").toInt(), 4);
    EXPECT_EQ(typeList->_itemSelected.id, 4);
    EXPECT_TRUE(typeList->_itemSelected.doc_connect);
    driver->click(items[2]);
    ASSERT_EQ(events.count("itemSelected"), 2);
    EXPECT_TRUE(typeList->_itemSelected.delivery_order) << "id 0 but the delivery-order row";
    int selected = 0;
    for (ScrollListItem* i : items) {
        selected += i->_selected() ? 1 : 0;
    }
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(items[2]->_selected());
    EXPECT_EQ(text(items[1], "title_txt"), "Darilni bon");
}

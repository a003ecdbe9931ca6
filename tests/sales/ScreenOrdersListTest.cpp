/*
 * Seeds the local tables with orders, shows the orders slide on a test stage and taps its tiles,
 * rows and buttons the way a user would. What the slide displays is compared with the seeded rows,
 * and what it asks to open is caught by a recording slide switcher instead of being opened. Rows
 * have to be inserted before the slide is shown, because showing it is what makes it load. Loading
 * and dialogs take time, so the steps wait for the slide to stop being busy before they read it.
 */
#include "SalesScene.h"

#include "sales/screenMainInvoice/NoteDialog.h"
#include "sales/screenMainOrdersList/OpenOrderRow.h"
#include "sales/screenMainOrdersList/OrderList.h"
#include "sales/screenMainOrdersList/OrderListItem.h"
#include "sales/screenMainOrdersList/PositionGroupList.h"
#include "sales/screenMainOrdersList/PositionList.h"
#include "sales/screenMainOrdersList/PositionListItem.h"
#include "sales/screenMainOrdersList/ScreenOrdersList.h"
#include "shell/CustomButton.h"
#include "shell/CustomLoginInput.h"
#include "support/SceneRenderer.h"
#include "ui/TextField.h"

namespace {

class ScreenOrdersListTest : public SalesScene
{
protected:
    // The base set-up must run first, since the stage, clock and screen used here come from it.
    // The pull runs with no clock object in place; the new one, at 15:00 on the day of the seeded
    // orders, is created only afterwards.
    void SetUp() override
    {
        SalesScene::SetUp();
        clock.reset();
        pull({"positions"});
        clock.emplace(QDateTime(QDate(2026, 3, 14), QTime(15, 0)));
        // Both settings are written before the slide is constructed, so it finds them whenever it
        // reads them. With this `time_format` the rows are expected to show 24-hour times such as
        // 14:30.
        Settings::_writeLocalSettings("orders", "1");
        Settings::_writeLocalSettings("time_format", "1");
        screen->setVisible(false);
        orders = new ScreenOrdersList(stage->layer(Stage::Layer::Screens));
        // Recording the request instead of switching leaves the slide on the stage, so a test can
        // go on tapping it after a row or an OK button has asked for another slide.
        orders->setSlideSwitcher([this](const QString& slide, const QVariantMap& params) {
            switches << std::make_pair(slide, params);
        });
    }
    // Each entry of `totals` becomes one order line: {2.5, 3} gives two lines and a sum of 5,50,
    // and {} gives an order without lines. Passing 0 for `active` stores a closed order. A failed
    // ASSERT here leaves only this helper, not the calling test.
    void addOrder(int id, int position, const char* title, const char* note, const char* start,
                  const char* update, QList<double> totals, int active = 1)
    {
        ASSERT_TRUE(
            sql("INSERT INTO orders (id, position_id, position_title, position_note, "
                "datetime_start, datetime_update, active) VALUES (:id, :p, :t, :n, :s, :u, :a)",
                {{"id", id},
                 {"p", position},
                 {"t", title},
                 {"n", note},
                 {"s", start},
                 {"u", update},
                 {"a", active}}));
        for (double t : totals) {
            ASSERT_TRUE(
                sql("INSERT INTO orders_content (order_id, art_id, total_price) VALUES (:o, 1, :t)",
                    {{"o", id}, {"t", t}}));
        }
    }
    // Waits for both conditions because the position list may not exist yet when `_show()`
    // returns, and its presence alone does not mean that loading has ended.
    void show()
    {
        orders->_show();
        ASSERT_TRUE(waitFor([this] { return orders->positionList() && !orders->isBusy(); }));
        settle(100);
    }
    // Builds one string per row, top to bottom: number, title, times, total. The title comes from
    // the row's record, the other parts from the texts the row displays. Without an order list the
    // result is empty.
    QStringList rowTexts() const
    {
        QStringList out;
        if (orders->_orderList) {
            for (ScrollListItem* i : orders->_orderList->_items()) {
                auto* row = static_cast<OrderListItem*>(i);
                out << row->numberText() + " " + row->_orderData().position_title + " " +
                           row->timesText() + " " + row->totalText();
            }
        }
        return out;
    }
    // Returns an empty list while there is no position list, so it can be called inside a wait.
    // Callers using `first()` need at least one tile.
    QStringList tileTitles() const
    {
        QStringList out;
        if (!orders->positionList()) {
            return out;
        }
        for (ScrollListItem* i : orders->positionList()->_items()) {
            out << static_cast<PositionListItem*>(i)->tappedTitle();
        }
        return out;
    }
    ScreenOrdersList* orders = nullptr;
    // Requests in order of arrival. Tests check its size as well as its content, so a tap that
    // switched twice would be noticed.
    QList<std::pair<QString, QVariantMap>> switches;
};

} // namespace

TEST_F(ScreenOrdersListTest, GroupedPositionsAndAllOpenOrdersNewestFirst)
{
    addOrder(1, 11, "Notranjost / Miza 1", "", "2026-03-14 09:05:00", "2026-03-14 14:30:00",
             {1000.5});
    addOrder(2, 21, "Terasa / Terasa 1", "okno", "2026-03-14 10:00:00", "2026-03-14 10:20:00",
             {2.5, 3});
    addOrder(3, 11, "Notranjost / Miza 1", "", "2026-03-14 11:00:00", "2026-03-14 11:00:00", {});
    addOrder(4, 12, "Notranjost / Miza 2", "", "2026-03-14 12:00:00", "2026-03-14 12:00:00", {9},
             0);
    show();
    ASSERT_TRUE(orders->groupList());
    // These groups come from the pulled positions, not from the orders. The first is selected on
    // loading, which is why its tiles are the ones listed.
    EXPECT_EQ(orders->groupList()->_items().size(), 3);
    EXPECT_TRUE(orders->groupList()->_items().first()->_selected());
    EXPECT_EQ(tileTitles().first(), "Notranjost / Miza 1");
    EXPECT_EQ(orders->view(), "open_orders");
    EXPECT_FALSE(orders->addButton()->isVisible());
    EXPECT_EQ(orders->heading()->text(), "Open orders");
    // Order 1 has the latest update, 14:30, yet stands last, so the update time does not decide
    // the order. Its 1000.5 is shown as 1.000,50, order 3 without lines as 0,00, and the closed
    // order 4 is left out.
    EXPECT_EQ(rowTexts(), (QStringList{"3. Notranjost / Miza 1 11:00 – 11:00 0,00",
                                       "2. Terasa / Terasa 1 10:00 – 10:20 5,50",
                                       "1. Notranjost / Miza 1 09:05 – 14:30 1.000,50"}));
    SceneRenderer::saveStage(*stage, "orders_grouped");

    // A position with orders: only its orders, and the Add button; a row opens its order.
    tap(orders->positionList()->_items().first());
    ASSERT_TRUE(waitFor([this] { return !orders->isBusy(); }));
    settle(100);
    EXPECT_EQ(orders->view(), "pos_orders");
    EXPECT_TRUE(orders->addButton()->isVisible());
    EXPECT_EQ(orders->heading()->text(), "Notranjost / Miza 1");
    // Orders 1 and 3 belong to position 11; order 2 belongs to 21 and drops out.
    EXPECT_EQ(rowTexts().size(), 2);
    SceneRenderer::saveStage(*stage, "orders_pos_orders");
    // The newest order is on top here too, so the first row is order 3.
    tap(orders->_orderList->_items().first());
    ASSERT_EQ(switches.size(), 1);
    EXPECT_EQ(switches[0].first, "invoice");
    EXPECT_EQ(switches[0].second.value("order_id").toString(), "3");
    EXPECT_EQ(switches[0].second.value("position_title").toString(), "Notranjost / Miza 1");
    EXPECT_TRUE(switches[0].second.value("restart").toBool());

    // Another group returns to all open orders.
    tap(orders->groupList()->_items().at(1));
    // The busy flag alone could still be false from before the tap, so the new group's first tile
    // is awaited as well. `value(0)` gives an empty string when there are no tiles, where
    // `first()` would need one.
    ASSERT_TRUE(waitFor(
        [this] { return tileTitles().value(0) == "Terasa / Terasa 1" && !orders->isBusy(); }));
    EXPECT_EQ(orders->view(), "open_orders");
    EXPECT_EQ(rowTexts().size(), 3);
}

// Each row of the slide is one stored open order as the slide's record holds it: its fields
// from `orders`, the sum of its lines (none for an order without lines); a closed order has
// no row. The row's tap carries the same record.
TEST_F(ScreenOrdersListTest, EachRowIsAnOpenOrderRowOfAnActiveOrder)
{
    addOrder(7, 11, "Notranjost / Miza 1", "<b>okno</b>", "2026-03-14 09:05:00",
             "2026-03-14 14:30:00", {1.25, 2.5});
    addOrder(8, 21, "Terasa / Terasa 1", "", "2026-03-14 10:00:00", "2026-03-14 10:20:00", {});
    addOrder(9, 12, "Notranjost / Miza 2", "", "2026-03-14 12:00:00", "2026-03-14 12:00:00", {9},
             0);
    // Sets an end time but leaves `active` at 1. The order must still be listed, so `active`
    // decides what counts as open, not `datetime_end`.
    ASSERT_TRUE(sql("UPDATE orders SET datetime_end = '2026-03-14 14:31:00' WHERE id = 7"));
    show();
    ASSERT_TRUE(orders->_orderList);
    const auto& items = orders->_orderList->_items();
    ASSERT_EQ(items.size(), 2);
    const OpenOrderRow& newest = static_cast<OrderListItem*>(items[0])->_orderData();
    const OpenOrderRow& oldest = static_cast<OrderListItem*>(items[1])->_orderData();
    EXPECT_EQ(newest.id, 8);
    EXPECT_EQ(newest.position_id, 21);
    EXPECT_EQ(newest.position_title, "Terasa / Terasa 1");
    EXPECT_EQ(newest.position_note, "");
    EXPECT_FALSE(newest.total_price.has_value()) << "an order without lines has no sum";
    EXPECT_EQ(oldest.id, 7);
    EXPECT_EQ(oldest.position_id, 11);
    EXPECT_EQ(oldest.position_note, "<b>okno</b>");
    EXPECT_EQ(oldest.datetime_start, "2026-03-14 09:05:00");
    EXPECT_EQ(oldest.datetime_update, "2026-03-14 14:30:00");
    EXPECT_EQ(oldest.datetime_end, "2026-03-14 14:31:00");
    ASSERT_TRUE(oldest.total_price.has_value());
    EXPECT_DOUBLE_EQ(*oldest.total_price, 3.75);
    // The missing sum of order 8 is displayed as 0,00 although its record holds no value. The
    // leading numbers count the rows, with the oldest as 1, and are not the ids 8 and 7.
    EXPECT_EQ(rowTexts(), (QStringList{"2. Terasa / Terasa 1 10:00 – 10:20 0,00",
                                       "1. Notranjost / Miza 1 09:05 – 14:30 3,75"}));

    // The row's own record, which its tap carries, has the record's fields and no others.
    const QVariantMap record = items[1]->_itemData();
    // QVariantMap keeps its keys sorted, so the expected names must be in alphabetical order.
    EXPECT_EQ(QStringList(record.keys()),
              (QStringList{"datetime_end", "datetime_start", "datetime_update", "id", "position_id",
                           "position_note", "position_title", "total_price"}));
    tap(items[1]);
    ASSERT_EQ(switches.size(), 1);
    const QVariantMap params = switches[0].second;
    // The record's `id` travels as `order_id`, and the note keeps its markup characters unchanged.
    EXPECT_EQ(params.value("order_id").toString(), "7");
    EXPECT_EQ(params.value("position_id").toDouble(), 11);
    EXPECT_EQ(params.value("position_title").toString(), "Notranjost / Miza 1");
    EXPECT_EQ(params.value("position_note").toString(), "<b>okno</b>");
}

TEST_F(ScreenOrdersListTest, APositionWithoutOrdersAsksForTheNoteOfANewOne)
{
    show();
    EXPECT_EQ(orders->emptyText()->text(), "No open orders");
    // The second tile is position 12, which has no orders because this test seeds none. The tap
    // alone must bring up the note dialog.
    tap(orders->positionList()->_items().at(1));
    ASSERT_TRUE(waitFor([this] { return orders->_noteDialog->_dialogOpened(); }));
    settle(600);
    EXPECT_EQ(orders->emptyText()->text(), "No orders");
    EXPECT_TRUE(orders->addButton()->isVisible());
    EXPECT_EQ(orders->_noteDialog->articleField()->text(), "Notranjost / Miza 2");
    tap(orders->_noteDialog->cancelButton());
    settle(600);
    // Cancelling opens nothing but keeps the position chosen, so the Add button below still
    // applies to it.
    EXPECT_TRUE(switches.isEmpty());
    EXPECT_EQ(orders->view(), "pos_orders");
    tap(orders->addButton());
    settle(600);
    orders->_noteDialog->input()->_setInputValue("rojstni dan");
    tap(orders->_noteDialog->okButton());
    settle(600);
    ASSERT_EQ(switches.size(), 1) << "one OK opens the sales screen once";
    const QVariantMap p = switches[0].second;
    // The word "new" stands where an existing order's id would be.
    EXPECT_EQ(p.value("order_id").toString(), "new");
    EXPECT_EQ(p.value("position_id").toInt(), 12);
    EXPECT_EQ(p.value("position_title").toString(), "Notranjost / Miza 2");
    EXPECT_EQ(p.value("position_note").toString(), "rojstni dan");

    // Shown again, the position is cleared and everything reloads.
    orders->_show();
    ASSERT_TRUE(waitFor([this] { return orders->positionList() && !orders->isBusy(); }));
    // Zero means that no position is chosen.
    EXPECT_EQ(orders->positionId(), 0);
    EXPECT_EQ(orders->view(), "open_orders");
}

TEST_F(ScreenOrdersListTest, FlatPositionsAndPositionsWithoutTheirGroups)
{
    // Removes the top-level rows, leaving positions whose `sub_id` refers to a group that is gone.
    // They must still be shown, in one grid without a group list.
    ASSERT_TRUE(sql("DELETE FROM positions WHERE sub_id = 0"));
    show();
    EXPECT_EQ(orders->groupList(), nullptr);
    // Counted after the deletion. The later UPDATE changes no row count, so the same number serves
    // both halves of the test.
    const int all = value("SELECT COUNT(*) FROM positions").toInt();
    EXPECT_EQ(orders->positionList()->_items().size(), all) << "one grid of every position";
    // The " / " joins group and position, as in "Terasa / Terasa 1"; without a group only the
    // position's own name is left.
    EXPECT_FALSE(tileTitles().first().contains(" / "));

    // The other form of flat data: every position is top-level and none has children, so none may
    // be taken for a group.
    ASSERT_TRUE(sql("UPDATE positions SET sub_id = 0"));
    show();
    EXPECT_EQ(orders->groupList(), nullptr);
    EXPECT_EQ(orders->positionList()->_items().size(), all);
}

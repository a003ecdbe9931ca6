/*
 * Tests OrderHandler, whose functions, held record and connection are static, and
 * DeliveryOrderHandler, which is created as an object, together with the print data that
 * OrderPrintData builds from their records. A test sets a record, starts an operation and waits
 * for its closing event, then checks the tables with SQL. Because the static state outlives a
 * test, the fixture closes the connection and clears the record before each one. Triggers that
 * refuse inserts show that a failed save leaves the stored rows as they were.
 */
#include "DocumentsFixture.h"

#include "core/LangPack.h"
#include "core/Settings.h"
#include "documents/DeliveryOrderHandler.h"
#include "documents/OrderHandler.h"
#include "documents/OrderPrintData.h"

#include <gtest/gtest.h>

namespace {

// Names the recorders listen for, used for both handlers since their events are named alike. A
// check on the total number of events covers just the names in this list.
const QStringList kOrderEvents = {
    "orderReady",       "orderLoadError", "orderSaved",       "orderSaveError", "orderUpdated",
    "orderUpdateError", "orderDeleted",   "orderDeleteError", "orderPrinted",   "orderPrintError",
};

// Base for the tests of both kinds of order: it resets the static handler, sets the number format
// for printing and builds sample records.
class OrderHandlerTest : public DocumentsFixture
{
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        // Connection and record belong to the class and not to an object, so whatever the previous
        // test left would otherwise be used here.
        OrderHandler::closeConnection();
        OrderHandler::_clearData();
        // The print titles checked below, "Naročilo" and "Dobavnica", depend on this language.
        LangPack::_loadLangPack(QStringLiteral("si"));
        // With these settings 10 prints as "10,00" and document number 12 as "0012". The expected
        // texts below rely on all three.
        Settings::_writeLocalSettings("number_decimal_precision", "2");
        Settings::_writeLocalSettings("number_decimal_separator", ",");
        Settings::_writeLocalSettings("doc_num_length", "4");
    }
    void TearDown() override
    {
        // Posted work runs first, so no operation is still pending when the connection is closed.
        // The base fixture is taken down last, the reverse of SetUp.
        testloop::runUntilIdle();
        OrderHandler::closeConnection();
        DocumentsFixture::TearDown();
    }

    // Builds one order line from its gross total. The net unit price is worked back from it: 5.0
    // for quantity 2 at 0.22 gives 5.0 / 2 / 1.22, about 2.05. The quantity must not be 0, because
    // the price divides by it.
    static QVariantMap orderLine(int n, const QString& title, double qty, double vat, double total)
    {
        return {{"id", "new"},
                {"art_id", 100 + n},
                {"code", QString("A%1").arg(n)},
                {"title", title},
                {"unit_mark", "kos"},
                {"quantity", qty},
                {"price", total / qty / (1 + vat)},
                {"vat", vat},
                {"discount", 0},
                {"total_price", total},
                {"order_num", n}};
    }

    static OrderData sampleOrder(int lines = 2)
    {
        OrderData o;
        o.head = {{"id", "new"},
                  {"doc_number", 12},
                  {"doc_prefix", "2026"},
                  {"pos_prefix", "BLG1"},
                  {"position_id", 4},
                  {"position_title", "Miza 4"},
                  {"pos_title", "Blagajna 1"},
                  {"datetime_start", "2026-03-14 18:05:00"},
                  {"employee_id", 7},
                  {"employee_title", "Ana Novak"},
                  {"active", 1}};
        for (int i = 1; i <= lines; ++i) {
            // Quantity and total both grow with the line number, so the gross unit price is 2.50
            // in every line.
            o.content << orderLine(i, QString("Pivo %1").arg(i), i, 0.22, 2.5 * i);
        }
        return o;
    }

    // Runs an OrderHandler operation and waits for the first of `finals`.
    std::optional<CustomEvent> run(const std::function<void()>& call, const QStringList& finals)
    {
        // The recorder must exist before the call, because some operations answer within it. It
        // ends with this function, so events after the closing one are not seen.
        EventRecorder rec(OrderHandler::dispatcher(), kOrderEvents);
        call();
        return rec.waitFor(finals, 10000);
    }

    // Stores a new order and returns its id. The static handler keeps this order as its current
    // one afterwards, replacing whatever it held.
    qint64 saveNew(const OrderData& o)
    {
        OrderHandler::_setData("new", o);
        const auto done = run([] { OrderHandler::_orderSave(); }, {"orderSaved", "orderSaveError"});
        // A non-fatal check, since the fatal ones cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(done && done->type() == "orderSaved");
        return done ? done->params().value("orderID").toLongLong() : 0;
    }

    QStringList lineTitles(const QString& table, const QString& link, qint64 id)
    {
        QStringList out;
        // Table and column names cannot be bound as parameters, so they are put into the text; the
        // id is bound.
        for (const QVariant& r : rows(QString("SELECT title FROM %1 WHERE %2 = :id ORDER BY "
                                              "order_num")
                                          .arg(table, link),
                                      {{"id", id}})) {
            out << r.toMap().value("title").toString();
        }
        return out;
    }
};

TEST_F(OrderHandlerTest, NewOrderIsStoredAndLoadsBackInLineOrder)
{
    OrderData o = sampleOrder(3);
    std::swap(o.content[0], o.content[2]); // order_num decides the order, not the list
    const qint64 id = saveNew(o);
    ASSERT_GT(id, 0);
    EXPECT_EQ(OrderHandler::_getID(), id);
    EXPECT_EQ(count("orders"), 1);
    EXPECT_EQ(lineTitles("orders_content", "order_id", id),
              QStringList({"Pivo 1", "Pivo 2", "Pivo 3"}));

    // Dropping the held record makes sure the checks below see what the load brought and not what
    // the save left behind.
    OrderHandler::_clearData();
    EXPECT_FALSE(OrderHandler::_getData());
    const auto ready = run([&] { OrderHandler::_setData(id); }, {"orderReady", "orderLoadError"});
    ASSERT_TRUE(ready && ready->type() == "orderReady");
    const OrderData& loaded = *OrderHandler::_getData();
    EXPECT_EQ(loaded.head.value("position_title"), "Miza 4");
    ASSERT_EQ(loaded.content.size(), 3);
    EXPECT_EQ(loaded.content.at(0).toMap().value("title"), "Pivo 1");
    // Each line was given without an order id; the save has filled in the link to its head.
    EXPECT_EQ(loaded.content.at(2).toMap().value("order_id").toLongLong(), id);

    // An id without an order: an empty head and no lines.
    const auto missing =
        run([] { OrderHandler::_setData(9999); }, {"orderReady", "orderLoadError"});
    // A missing order is answered with orderReady, whereas InvoiceHandler reports a load error for
    // a missing invoice. A caller has to look at the head to learn that nothing was found.
    ASSERT_TRUE(missing && missing->type() == "orderReady");
    EXPECT_TRUE(OrderHandler::_getData()->head.isEmpty());
    EXPECT_TRUE(OrderHandler::_getData()->content.isEmpty());

    // A save without lines stores the head alone.
    const qint64 bare = saveNew(sampleOrder(0));
    EXPECT_GT(bare, id);
    EXPECT_EQ(count("orders_content", "order_id = :id", {{"id", bare}}), 0);
}

TEST_F(OrderHandlerTest, EditReplacesTheLinesAndChangesOnlyTheGivenColumns)
{
    const qint64 id = saveNew(sampleOrder(3));
    OrderData edit;
    // The head holds the id and two columns. Columns left out here must keep their stored values
    // and must not be emptied.
    edit.head = {{"id", id}, {"datetime_update", "2026-03-14 19:00:00"}, {"employee_id", 8}};
    edit.content = {orderLine(1, "Vino", 1, 0.22, 4.0)};
    // A real id together with a record makes the next save an edit of that order, where "new"
    // would insert another one.
    OrderHandler::_setData(id, edit);
    const auto done = run([] { OrderHandler::_orderSave(); }, {"orderSaved", "orderSaveError"});
    ASSERT_TRUE(done && done->type() == "orderSaved");
    EXPECT_EQ(done->params().value("orderID").toLongLong(), id);
    EXPECT_EQ(count("orders"), 1);
    const QVariantMap head =
        rows("SELECT * FROM orders WHERE id = :id", {{"id", id}}).first().toMap();
    // Not part of the edit, so the number given when the order was created is still there.
    EXPECT_EQ(head.value("doc_number").toInt(), 12);
    EXPECT_EQ(head.value("datetime_start"), "2026-03-14 18:05:00");
    EXPECT_EQ(head.value("datetime_update"), "2026-03-14 19:00:00");
    EXPECT_EQ(head.value("employee_id").toInt(), 8);
    // The three old lines are gone and not merged with the new one, although line number 1 occurs
    // in both.
    EXPECT_EQ(lineTitles("orders_content", "order_id", id), QStringList({"Vino"}));
}

TEST_F(OrderHandlerTest, EditOfTheOlderSequenceDeletesTheLinesFirst)
{
    const qint64 id = saveNew(sampleOrder(3));
    // The flags stand for head and content, so this removes the lines and keeps the head row for
    // the save that follows.
    const auto deleted = run([&] { OrderHandler::_orderDelete(id, false, true); },
                             {"orderDeleted", "orderDeleteError"});
    ASSERT_TRUE(deleted && deleted->type() == "orderDeleted");
    OrderData edit;
    edit.head = {{"id", id}, {"employee_id", 9}};
    edit.content = {orderLine(1, "Vino", 1, 0.22, 4.0), orderLine(2, "Voda", 1, 0.095, 1.0)};
    // The record has to be set after the delete, because a delete drops the one the handler holds.
    OrderHandler::_setData(id, edit);
    const auto saved = run([] { OrderHandler::_orderSave(); }, {"orderSaved", "orderSaveError"});
    ASSERT_TRUE(saved && saved->type() == "orderSaved");
    EXPECT_EQ(lineTitles("orders_content", "order_id", id), QStringList({"Vino", "Voda"}));
    // The head row was updated in place: its document number is still 12, though the edit did not
    // name it.
    EXPECT_EQ(rows("SELECT doc_number FROM orders WHERE id = :id", {{"id", id}})
                  .first()
                  .toMap()
                  .value("doc_number")
                  .toInt(),
              12);
}

TEST_F(OrderHandlerTest, FailedEditLeavesTheStoredOrderAsItWas)
{
    const qint64 id = saveNew(sampleOrder(2));
    // An edit replaces the old lines, so a refused new line must also bring back the lines already
    // removed and the head already changed.
    ASSERT_TRUE(sql("CREATE TRIGGER refuse_lines BEFORE INSERT ON orders_content "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    OrderData edit;
    edit.head = {{"id", id}, {"position_title", "Miza 9"}};
    edit.content = {orderLine(1, "Vino", 1, 0.22, 4.0)};
    OrderHandler::_setData(id, edit);
    const auto done = run([] { OrderHandler::_orderSave(); }, {"orderSaved", "orderSaveError"});
    ASSERT_TRUE(done);
    EXPECT_EQ(done->type(), "orderSaveError");
    // The edit asked for "Miza 9"; the old title shows that the head change was undone with the
    // lines.
    EXPECT_EQ(rows("SELECT position_title FROM orders WHERE id = :id", {{"id", id}})
                  .first()
                  .toMap()
                  .value("position_title"),
              "Miza 4");
    EXPECT_EQ(lineTitles("orders_content", "order_id", id), QStringList({"Pivo 1", "Pivo 2"}));

    // The handler is free again: the next save works once the trigger is gone.
    ASSERT_TRUE(sql("DROP TRIGGER refuse_lines"));
    // The edit is not set again: the failed save kept it, so the repeated call stores the same
    // record.
    const auto retry = run([] { OrderHandler::_orderSave(); }, {"orderSaved", "orderSaveError"});
    ASSERT_TRUE(retry && retry->type() == "orderSaved");
    EXPECT_EQ(lineTitles("orders_content", "order_id", id), QStringList({"Vino"}));
}

TEST_F(OrderHandlerTest, HeadUpdatesNeverCreateRows)
{
    const qint64 id = saveNew(sampleOrder(1));
    const auto closed = run(
        [&] {
            // Closing an order is a head update with a few columns; the lines and the remaining
            // columns are not touched.
            OrderHandler::_orderUpdateHead({{"id", id},
                                            {"datetime_update", "2026-03-14 20:00:00"},
                                            {"datetime_end", "2026-03-14 20:00:00"},
                                            {"active", 0}});
        },
        {"orderUpdated", "orderUpdateError"});
    ASSERT_TRUE(closed && closed->type() == "orderUpdated");
    const QVariantMap head =
        rows("SELECT * FROM orders WHERE id = :id", {{"id", id}}).first().toMap();
    EXPECT_EQ(head.value("active").toInt(), 0);
    EXPECT_EQ(head.value("datetime_end"), "2026-03-14 20:00:00");
    EXPECT_EQ(head.value("position_title"), "Miza 4");
    // The handler still has the id from the save, so a head update by id does not clear it.
    EXPECT_EQ(OrderHandler::_getID(), id);

    const auto missing = run(
        [] {
            OrderHandler::_orderUpdateHead({{"id", 777}, {"active", 0}});
        },
        {"orderUpdated", "orderUpdateError"});
    ASSERT_TRUE(missing);
    // An update that matches no row is no SQL error in itself, so the handler must check that a
    // row was found.
    EXPECT_EQ(missing->type(), "orderUpdateError");

    OrderData ghost = sampleOrder(1);
    // A complete record with an id that was never stored. Everything needed for an insert is
    // there, and the save must still refuse it.
    ghost.head.insert("id", 778);
    OrderHandler::_setData(778, ghost);
    const auto save = run([] { OrderHandler::_orderSave(); }, {"orderSaved", "orderSaveError"});
    ASSERT_TRUE(save);
    EXPECT_EQ(save->type(), "orderSaveError");
    EXPECT_EQ(count("orders"), 1);
    // The one line belongs to the first order. A second would be a line without a head.
    EXPECT_EQ(count("orders_content"), 1);
}

TEST_F(OrderHandlerTest, DeleteFlagPairs)
{
    // One pair of delete flags with the rows expected to remain of an order that had one head and
    // two lines. `withinCall` says whether the answer comes before the call returns.
    struct Case
    {
        bool head, content;
        qint64 headsLeft, linesLeft;
        bool withinCall;
    };
    // Without any flag nothing is deleted, yet success is still reported, and already within the
    // call. Deleting the head takes the lines along even when the content flag is off, so the
    // second and fourth pairs leave the same result.
    const QList<Case> cases = {
        {false, false, 1, 2, true},
        {true, false, 0, 0, false},
        {false, true, 1, 0, false},
        {true, true, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("head %1 content %2").arg(c.head).arg(c.content).toStdString());
        // The cases share one database, so the rows of the previous case are removed first.
        ASSERT_TRUE(sql("DELETE FROM orders"));
        ASSERT_TRUE(sql("DELETE FROM orders_content"));
        // A second order with one line, which shows that a delete touches the lines of the given
        // order alone.
        const qint64 other = saveNew(sampleOrder(1));
        const qint64 id = saveNew(sampleOrder(2));
        EventRecorder rec(OrderHandler::dispatcher(), kOrderEvents);
        OrderHandler::_orderDelete(id, c.head, c.content);
        // Counted before the event loop runs again, so a 1 can come only from an event raised
        // during the call.
        EXPECT_EQ(rec.count("orderDeleted"), c.withinCall ? 1 : 0);
        const auto done = rec.waitFor({"orderDeleted", "orderDeleteError"});
        ASSERT_TRUE(done && done->type() == "orderDeleted");
        EXPECT_EQ(count("orders", "id = :id", {{"id", id}}), c.headsLeft);
        EXPECT_EQ(count("orders_content", "order_id = :id", {{"id", id}}), c.linesLeft);
        EXPECT_EQ(count("orders_content", "order_id = :id", {{"id", other}}), 1);
        // The record is dropped by the delete but the id stays, even when the order itself no
        // longer exists.
        EXPECT_EQ(OrderHandler::_getID(), id);
        EXPECT_FALSE(OrderHandler::_getData());
        // Without a record the save does nothing.
        OrderHandler::_orderSave();
        testloop::runUntilIdle();
        // The single event is the answer to the delete; the save without a record added none.
        EXPECT_EQ(rec.events().size(), 1);
    }
}

TEST_F(OrderHandlerTest, AnOperationWhileAnotherRunsIsRefusedAfterTheCall)
{
    const qint64 id = saveNew(sampleOrder(1));
    OrderHandler::_setData("new", sampleOrder(2));
    EventRecorder rec(OrderHandler::dispatcher(), kOrderEvents);
    OrderHandler::_orderSave();
    // Three different operations arrive while the save is under way. Each is refused with its own
    // error event, so callers can tell which request was turned down.
    OrderHandler::_orderUpdateHead({{"id", id}, {"active", 0}});
    OrderHandler::_orderDelete(id);
    OrderHandler::_setData(id);
    // Neither the save nor the refusals may answer within the call, so a caller can finish its own
    // work before it gets an event.
    EXPECT_TRUE(rec.events().isEmpty());
    ASSERT_TRUE(testloop::runUntil([&] { return rec.count("orderSaved") == 1; }));
    // Refusals are posted and may still be waiting when the save has answered, so the queue is
    // emptied before counting.
    testloop::runUntilIdle();
    EXPECT_EQ(rec.count("orderUpdateError"), 1);
    EXPECT_EQ(rec.count("orderDeleteError"), 1);
    EXPECT_EQ(rec.count("orderLoadError"), 1);
    // One answer of the save and three refusals; no operation answers twice or stays silent.
    EXPECT_EQ(rec.events().size(), 4);
    EXPECT_EQ(count("orders"), 2);
    EXPECT_EQ(rows("SELECT active FROM orders WHERE id = :id", {{"id", id}})
                  .first()
                  .toMap()
                  .value("active")
                  .toInt(),
              1);
    // The save's record stayed whole.
    EXPECT_EQ(OrderHandler::_getData()->content.size(), 2);
}

TEST_F(OrderHandlerTest, OrderPrintData)
{
    Settings::_writeLocalSettings("company_title", "Zelvik d.o.o.");
    Settings::_writeLocalSettings("company_vat_num", "SI12345678");
    OrderData o = sampleOrder(0);
    // An empty employee title is expected to print as "/", not as an empty field.
    o.head.insert("employee_title", "");
    // Three lines with two rates. Quantities 2 + 1.5 + 1 give "4,5x" and totals 5 + 3 + 2 give
    // "10,00".
    o.content = {orderLine(1, "Pivo", 2, 0.22, 5.0), orderLine(2, "Knjiga", 1.5, 0.095, 3.0),
                 orderLine(3, "Sok", 1, 0.22, 2.0)};
    const qint64 id = saveNew(o);
    ASSERT_TRUE(run([&] { OrderHandler::_setData(id); }, {"orderReady"}));
    const QVariantMap data = OrderPrintData::order(*OrderHandler::_getData());
    // Made of the register prefix, the document number padded to four digits and the document
    // prefix.
    EXPECT_EQ(data.value("order_number"), "BLG1-0012-2026");
    EXPECT_EQ(data.value("print_title"), "Naročilo BLG1-0012-2026");
    EXPECT_EQ(data.value("order_date"), "14.03.2026");
    EXPECT_EQ(data.value("order_time"), "18:05");
    // The order head has no company fields; the title comes from the settings written above.
    EXPECT_EQ(data.value("company_title"), "Zelvik d.o.o.");
    EXPECT_EQ(data.value("company_vat_num"), "SI12345678");
    EXPECT_EQ(data.value("employee_title"), "/");
    EXPECT_EQ(data.value("position_title"), "Miza 4");
    EXPECT_TRUE(data.value("partner").toMap().isEmpty());
    EXPECT_EQ(data.value("units_total"), "4,5x");
    EXPECT_EQ(data.value("art_total"), "10,00");
    QStringList letters, quantities;
    for (const QVariant& r : data.value("art_row").toList()) {
        letters << r.toMap().value("art_vat_char").toString();
        quantities << r.toMap().value("art_quantity").toString();
        EXPECT_EQ(r.toMap().value("art_lot_number"), "");
    }
    // Letters are given to the rates as they first appear: 22 percent gets A, 9.5 gets B, and the
    // third line reuses A.
    EXPECT_EQ(letters, QStringList({"A", "B", "A"}));
    // Quantities print without trailing zeros, unlike amounts, which keep two decimals.
    EXPECT_EQ(quantities, QStringList({"2", "1,5", "1"}));
    const QVariantMap beer = data.value("art_row").toList().at(0).toMap();
    // The gross price of one unit, 5.0 / 2, and not the net price stored in the line.
    EXPECT_EQ(beer.value("art_price"), "2,50");
    EXPECT_EQ(beer.value("art_vat_percents"), "22");
    EXPECT_FALSE(data.contains("vat_row"));

    // Quantity sums carry no floating-point artefacts.
    OrderData small = sampleOrder(0);
    small.head.insert("partner_title", "Kupec");
    // Added as doubles, 0.1 and 0.2 give 0.30000000000000004, which must print as "0,3x".
    small.content = {orderLine(1, "A", 0.1, 0.22, 1), orderLine(2, "B", 0.2, 0.22, 1)};
    const QVariantMap smallData = OrderPrintData::order(small);
    EXPECT_EQ(smallData.value("units_total"), "0,3x");
    EXPECT_EQ(smallData.value("partner").toMap().value("partner_title"), "Kupec");
    // The head has no partner_code, and the key is left out instead of being added with an empty
    // value.
    EXPECT_FALSE(smallData.value("partner").toMap().contains("partner_code"));
    EXPECT_EQ(smallData.value("employee_title"), "Ana Novak");
}

// Delivery orders use the same settings and sample lines, but their handler is an object with its
// own record and dispatcher.
class DeliveryOrderTest : public OrderHandlerTest
{
protected:
    // The lines are passed in because the VAT results depend on them. The head brings its own
    // company fields, unlike that of a plain order.
    static DeliveryOrderData sampleDelivery(const QVariantList& lines)
    {
        DeliveryOrderData d;
        d.head = {{"id", "new"},
                  {"doc_number", 3},
                  {"doc_prefix", "2026"},
                  {"pos_prefix", "BLG1"},
                  {"company_title", "Zelvik d.o.o."},
                  {"company_zip", "1000"},
                  {"partner_code", "P-1"},
                  {"partner_title", "Kupec d.o.o."},
                  {"order_datetime", "2026-03-14 11:15:00"},
                  {"employee_id", 7},
                  {"employee_title", "Ana Novak"}};
        d.content = lines;
        return d;
    }

    // Hides the fixture's helper of the same name in this class and records order events on the
    // dispatcher of the given handler.
    std::optional<CustomEvent> runOn(const std::shared_ptr<DeliveryOrderHandler>& h,
                                     const std::function<void()>& call, const QStringList& finals)
    {
        EventRecorder rec(h->dispatcher(), kOrderEvents);
        call();
        return rec.waitFor(finals, 10000);
    }
};

TEST_F(DeliveryOrderTest, SaveAndLoadRoundTripInOneTransaction)
{
    auto h = DeliveryOrderHandler::create();
    h->_setData("new", sampleDelivery({orderLine(1, "Pivo", 2, 0.22, 5.0),
                                       orderLine(2, "Sok", 1, 0.095, 2.0)}));
    const auto saved = runOn(h, [&] { h->_orderSave(); }, {"orderSaved", "orderSaveError"});
    ASSERT_TRUE(saved && saved->type() == "orderSaved");
    const qint64 id = saved->params().value("orderID").toLongLong();
    EXPECT_EQ(h->_getID(), id);
    EXPECT_EQ(lineTitles("delivery_orders_content", "delivery_order_id", id),
              QStringList({"Pivo", "Sok"}));

    // Reading with a second handler shows that the data went through the database.
    auto reader = DeliveryOrderHandler::create();
    ASSERT_TRUE(runOn(reader, [&] { reader->_setData(id); }, {"orderReady"}));
    EXPECT_EQ(reader->_getData()->head.value("partner_code"), "P-1");
    EXPECT_EQ(reader->_getData()->content.size(), 2);

    // A failing line leaves no head behind.
    ASSERT_TRUE(sql("CREATE TRIGGER refuse_lines BEFORE INSERT ON delivery_orders_content "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    auto failing = DeliveryOrderHandler::create();
    failing->_setData("new", sampleDelivery({orderLine(1, "Pivo", 1, 0.22, 2.5)}));
    const auto refused =
        runOn(failing, [&] { failing->_orderSave(); }, {"orderSaved", "orderSaveError"});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->type(), "orderSaveError");
    // The one row is the delivery order saved above; the head of the refused one was undone with
    // its line.
    EXPECT_EQ(count("delivery_orders"), 1);
}

TEST_F(DeliveryOrderTest, TheOpenOrderItSettlesIsClosedWithItOrNotAtAll)
{
    ASSERT_TRUE(sql("INSERT INTO orders (id, doc_number, active, datetime_start) VALUES "
                    "(5, 1, 1, '2026-03-14 08:00:00'), (6, 2, 1, '2026-03-14 08:10:00')"));
    // Order 5 is to be settled, while order 6 stays open to show that the closing is limited to
    // the given id.
    DeliveryOrderData d = sampleDelivery({orderLine(1, "Pivo", 2, 0.22, 5.0)});
    d.settlesOrder = 5;
    ASSERT_TRUE(sql("CREATE TRIGGER refuse_lines BEFORE INSERT ON delivery_orders_content "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    auto failing = DeliveryOrderHandler::create();
    failing->_setData("new", d);
    const auto refused =
        runOn(failing, [&] { failing->_orderSave(); }, {"orderSaved", "orderSaveError"});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->type(), "orderSaveError");
    // Both orders are still open, so the closing is undone, or never made, when the delivery order
    // cannot be stored.
    EXPECT_EQ(count("orders", "active = 1"), 2);

    ASSERT_TRUE(sql("DROP TRIGGER refuse_lines"));
    auto h = DeliveryOrderHandler::create();
    h->_setData("new", d);
    const auto saved = runOn(h, [&] { h->_orderSave(); }, {"orderSaved", "orderSaveError"});
    ASSERT_TRUE(saved && saved->type() == "orderSaved");
    const QVariantList orders = rows("SELECT * FROM orders ORDER BY id");
    ASSERT_EQ(orders.size(), 2);
    EXPECT_EQ(orders[0].toMap().value("active").toInt(), 0);
    // The end time is taken from order_datetime of the delivery order, not from the moment of the
    // save.
    EXPECT_EQ(orders[0].toMap().value("datetime_end"), "2026-03-14 11:15:00");
    EXPECT_EQ(orders[1].toMap().value("active").toInt(), 1);
}

TEST_F(DeliveryOrderTest, PrintDataLettersAndVatRows)
{
    // Input lines with the expected print texts. `letters` has one entry per order line; the other
    // lists have one per VAT row and run in parallel.
    struct Case
    {
        const char* name;
        QVariantList lines;
        QStringList letters, rowChars, rowRates, net, tax, gross;
    };
    // Letters follow the order of the lines, but VAT rows are sorted by rate from low to high.
    // With the 22 percent line first it gets A, and the rows read B, A. The net amount is gross
    // over one plus the rate: 10.95 / 1.095 = 10.00, leaving 0.95 of tax. Rate 0 gets a row of its
    // own too.
    const QList<Case> cases = {
        {"9.5 first",
         {orderLine(1, "Knjiga", 1, 0.095, 10.95), orderLine(2, "Kava", 1, 0.22, 12.2)},
         {"A", "B"},
         {"A", "B"},
         {"9,5", "22"},
         {"10,00", "10,00"},
         {"0,95", "2,20"},
         {"10,95", "12,20"}},
        {"22 first",
         {orderLine(1, "Kava", 1, 0.22, 12.2), orderLine(2, "Knjiga", 1, 0.095, 10.95)},
         {"A", "B"},
         {"B", "A"},
         {"9,5", "22"},
         {"10,00", "10,00"},
         {"0,95", "2,20"},
         {"10,95", "12,20"}},
        {"rate 0",
         {orderLine(1, "Izvoz", 3, 0, 7.5)},
         {"A"},
         {"A"},
         {"0"},
         {"7,50"},
         {"0,00"},
         {"7,50"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantMap data = OrderPrintData::deliveryOrder(sampleDelivery(c.lines));
        // Reads one key from every row of a printed list as text. A missing key gives an empty
        // string and so fails the comparison.
        auto col = [&](const char* rowsKey, const char* key) {
            QStringList out;
            for (const QVariant& r : data.value(rowsKey).toList()) {
                out << r.toMap().value(key).toString();
            }
            return out;
        };
        EXPECT_EQ(col("art_row", "art_vat_char"), c.letters);
        EXPECT_EQ(col("vat_row", "vat_char"), c.rowChars);
        EXPECT_EQ(col("vat_row", "vat_row_percents"), c.rowRates);
        EXPECT_EQ(col("vat_row", "vat_row_novat_total"), c.net);
        EXPECT_EQ(col("vat_row", "vat_row_vat_total"), c.tax);
        EXPECT_EQ(col("vat_row", "vat_row_total"), c.gross);
    }
    const QVariantMap data = OrderPrintData::deliveryOrder(sampleDelivery(
        {orderLine(1, "Kava", 1, 0.22, 12.2), orderLine(2, "Knjiga", 1, 0.095, 10.95)}));
    EXPECT_EQ(data.value("order_number"), "BLG1-0003-2026");
    EXPECT_EQ(data.value("print_title"), "Dobavnica BLG1-0003-2026");
    EXPECT_EQ(data.value("order_time"), "11:15");
    // Taken from the head of the delivery order, so the print shows the company as it was stored
    // with the document.
    EXPECT_EQ(data.value("company_title"), "Zelvik d.o.o.");
    EXPECT_EQ(data.value("company_zip"), "1000");
    EXPECT_EQ(data.value("partner").toMap().value("partner_code"), "P-1");
    // Sums over both rates: net 10.00 + 10.00, tax 0.95 + 2.20 and gross 12.20 + 10.95.
    EXPECT_EQ(data.value("vat_novat_total"), "20,00");
    EXPECT_EQ(data.value("vat_vat_total"), "3,15");
    EXPECT_EQ(data.value("vat_total"), "23,15");
    EXPECT_EQ(data.value("art_total"), "23,15");
    // The unit sum is printed for plain orders, which in turn have no VAT rows.
    EXPECT_FALSE(data.contains("units_total"));
    DeliveryOrderData anonymous = sampleDelivery({});
    // Without a partner title the whole partner block is left empty, even though the head still
    // has a partner code.
    anonymous.head.insert("partner_title", "");
    anonymous.head.insert("employee_title", "");
    const QVariantMap plain = OrderPrintData::deliveryOrder(anonymous);
    EXPECT_TRUE(plain.value("partner").toMap().isEmpty());
    EXPECT_EQ(plain.value("employee_title"), "/");
}

} // namespace

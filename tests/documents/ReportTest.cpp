/*
 * Runs ReportHandler against a test database and checks the window of a business day and the
 * figures gathered for it. Most tests write settings, insert invoices, delivery orders, shifts or
 * deposits, and then call report(), which starts a run with _setData() and waits until the handler
 * dispatches complete or reportError; settings and rows must be in place before that call. The
 * resulting lists are compared as short strings made by pairs(). The last tests cover runs that
 * overtake one another, failing statements, and the query plans of the report statements.
 */
#include "DocumentsFixture.h"

#include "core/Settings.h"
#include "documents/ReportHandler.h"
#include "documents/ReportStatements.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Adds lookup rows and insert helpers to DocumentsFixture. Schedule, delivery orders, shifts and
// deposits start switched off, so a test turns on just the parts it checks.
class ReportTest : public DocumentsFixture
{
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        for (const char* key : {"schedule", "delivery_orders", "shifts", "cash_deposit"}) {
            Settings::_writeLocalSettings(key, "0");
        }
        Settings::_writeLocalSettings("amount_min", "");
        insert("payment_types", {{"id", 1}, {"title", "Gotovina"}, {"order_num", 1}});
        insert("payment_types", {{"id", 2}, {"title", "Kartica"}, {"order_num", 2}});
        insert("payment_types", {{"id", 3}, {"title", "Mobilno"}, {"order_num", 3}});
        // Type 1 ends up in the articles list and type 2 in the services list; type 3 is there to
        // show that it lands in neither.
        insert("articles", {{"id", 1}, {"title", "Kava"}, {"type", 1}});
        insert("articles", {{"id", 2}, {"title", "Čaj"}, {"type", 1}});
        insert("articles", {{"id", 3}, {"title", "Striženje"}, {"type", 2}});
        insert("articles", {{"id", 4}, {"title", "Embalaža"}, {"type", 3}});
    }

    // Column names and parameters come from the same loop over the map, so they stay in step: the
    // keys id and type give (id,type) VALUES (:id,:type). Table and column names go into the SQL
    // text as they are, while values are bound. A failed ASSERT leaves this helper only, and the
    // calling test goes on.
    void insert(const QString& table, const QVariantMap& row)
    {
        QStringList names, params;
        for (auto it = row.begin(); it != row.end(); ++it) {
            names << it.key();
            params << ":" + it.key();
        }
        ASSERT_TRUE(sql(QString("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, names.join(','), params.join(',')),
                        row))
            << table.toStdString();
    }

    struct Line
    {
        int artId;
        QString title;
        QVariant qty;
        // A variant, so that a test can store a rate as text, such as "0.220000", beside the
        // number 0.22.
        QVariant vat;
        double total;
    };

    // An invoice with its lines and payments ({type, amount}).
    qint64 invoice(const QString& when, int employee, const QList<Line>& lines,
                   const QList<std::pair<int, double>>& payments)
    {
        insert("invoices", {{"invoice_datetime", when},
                            {"employee_id", employee},
                            {"employee_title", employee == 7 ? "Ana Novak" : "Marko Kovač"}});
        // Reads back the id of the row just inserted, which holds as long as ids grow and nothing
        // else inserts in between.
        const qint64 id =
            rows("SELECT MAX(id) AS id FROM invoices").first().toMap().value("id").toLongLong();
        int n = 1;
        for (const Line& l : lines) {
            insert("invoices_content", {{"invoice_id", id},
                                        {"art_id", l.artId},
                                        {"title", l.title},
                                        {"quantity", l.qty},
                                        {"vat", l.vat},
                                        {"total_price", l.total},
                                        {"order_num", n++}});
        }
        // Payments are numbered from 1 again, separately from the lines. Nothing here ties their
        // amounts to the line totals, so a test has to keep the two sums equal if it needs them to
        // agree.
        n = 1;
        for (const auto& [type, amount] : payments) {
            insert("invoices_payments", {{"invoice_id", id},
                                         {"payment_type", type},
                                         {"amount_total", amount},
                                         {"info_datetime", when},
                                         {"info_employee_id", employee},
                                         {"order_num", n++}});
        }
        return id;
    }

    // Delivery orders get lines but no payments, so their amounts reach the report through the
    // total_price of the lines.
    void deliveryOrder(const QString& when, int employee, const QList<Line>& lines)
    {
        insert("delivery_orders",
               {{"order_datetime", when},
                {"employee_id", employee},
                {"employee_title", employee == 7 ? "Ana Novak" : "Marko Kovač"}});
        const qint64 id = rows("SELECT MAX(id) AS id FROM delivery_orders")
                              .first()
                              .toMap()
                              .value("id")
                              .toLongLong();
        for (const Line& l : lines) {
            insert("delivery_orders_content", {{"delivery_order_id", id},
                                               {"art_id", l.artId},
                                               {"title", l.title},
                                               {"quantity", l.qty},
                                               {"vat", l.vat},
                                               {"total_price", l.total}});
        }
    }

    // Runs a report for `date`; the "complete" record, or nothing on "reportError".
    std::optional<QVariantMap> report(const QString& date, const QVariantMap& employee = {},
                                      std::shared_ptr<ReportHandler>* out = nullptr)
    {
        auto h = ReportHandler::create();
        h->setEmployee(employee);
        // The recorder listens before _setData() so that no answer can be missed, and the check
        // below demands that nothing is dispatched during the call itself.
        EventRecorder rec(h->dispatcher(), {"complete", "reportError"});
        h->_setData(date);
        EXPECT_TRUE(rec.events().isEmpty()) << "the report answers after the call";
        const auto done = rec.waitFor({"complete", "reportError"}, 10000);
        // Handed out even when the run fails, so a caller can still look at the handler.
        if (out) {
            *out = h;
        }
        // A timeout and a reportError both come back as nullopt.
        if (!done || done->type() != "complete") {
            return std::nullopt;
        }
        return done->params().value("data").toMap();
    }

    // Flattens rows to strings such as "Kartica=9.5", so one comparison covers the order, the
    // number of rows and the values. A double without a fraction prints bare: 6.0 becomes "6".
    static QStringList pairs(const QVariantList& list, const QString& a, const QString& b)
    {
        QStringList out;
        for (const QVariant& v : list) {
            out << v.toMap().value(a).toString() + "=" + v.toMap().value(b).toString();
        }
        return out;
    }
};

// The start comes from the schedule row of that weekday. An end that is not later than the start
// falls on the next date: 18:00 to 02:00 and 06:00 to 06:00 both do, while 07:00 to 15:00 stays on
// the same day. With no enabled row the window is the calendar day, from midnight to midnight.
TEST_F(ReportTest, BusinessDayWindows)
{
    struct Case
    {
        const char* name;
        QString date;
        QStringList schedule; // enabled|day|start|end
        QString start, end;
    };
    // 2026-03-14 is a Saturday (day 7), 2026-03-15 a Sunday (day 1).
    const QList<Case> cases = {
        {"year end", "2026-12-31", {}, "2026-12-31 00:00:00", "2027-01-01 00:00:00"},
        {"leap February", "2028-02-28", {}, "2028-02-28 00:00:00", "2028-02-29 00:00:00"},
        {"07-15",
         "2026-03-14",
         {"1|7|07:00:00|15:00:00"},
         "2026-03-14 07:00:00",
         "2026-03-14 15:00:00"},
        {"18-02",
         "2026-03-14",
         {"1|7|18:00:00|02:00:00"},
         "2026-03-14 18:00:00",
         "2026-03-15 02:00:00"},
        {"06-06",
         "2026-03-14",
         {"1|7|06:00:00|06:00:00"},
         "2026-03-14 06:00:00",
         "2026-03-15 06:00:00"},
        {"08-00",
         "2026-03-14",
         {"1|7|08:00:00|00:00:00"},
         "2026-03-14 08:00:00",
         "2026-03-15 00:00:00"},
        {"Sunday is day 1",
         "2026-03-15",
         {"1|7|08:00:00|16:00:00", "1|1|10:00:00|14:00:00"},
         "2026-03-15 10:00:00",
         "2026-03-15 14:00:00"},
        {"disabled row: calendar day",
         "2026-03-14",
         {"0|7|08:00:00|16:00:00"},
         "2026-03-14 00:00:00",
         "2026-03-15 00:00:00"},
        {"first enabled row",
         "2026-03-14",
         {"0|7|05:00:00|06:00:00", "1|7|09:00:00|17:00:00", "1|7|10:00:00|11:00:00"},
         "2026-03-14 09:00:00",
         "2026-03-14 17:00:00"},
    };
    Settings::_writeLocalSettings("schedule", "1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows of the previous case have to go, because the first enabled row for the day wins
        // and an old one could be picked.
        ASSERT_TRUE(sql("DELETE FROM schedule"));
        for (const QString& s : c.schedule) {
            const QStringList f = s.split('|');
            insert("schedule",
                   {{"enabled", f[0]}, {"day", f[1]}, {"time_start", f[2]}, {"time_end", f[3]}});
        }
        std::shared_ptr<ReportHandler> h;
        ASSERT_TRUE(report(c.date, {}, &h));
        EXPECT_EQ(h->window().start, c.start);
        EXPECT_EQ(h->window().end, c.end);
    }
    // With the switch off the schedule is not read.
    Settings::_writeLocalSettings("schedule", "0");
    std::shared_ptr<ReportHandler> h;
    ASSERT_TRUE(report("2026-03-14", {}, &h));
    // The enabled 09:00 row of the last case is still in the table, so a start at midnight shows
    // that the switch alone decides.
    EXPECT_EQ(h->window().start, "2026-03-14 00:00:00");
}

TEST_F(ReportTest, WindowDecidesWhichDocumentsCount)
{
    Settings::_writeLocalSettings("schedule", "1");
    insert("schedule",
           {{"enabled", 1}, {"day", 7}, {"time_start", "18:00:00"}, {"time_end", "02:00:00"}});
    // With the amounts 1, 2, 4 and 8, a sum points to exactly one set of invoices. A total of 6
    // can only be 2 + 4, so the start 18:00:00 belongs to the window and the end 02:00:00 does
    // not.
    invoice("2026-03-14 17:59:59", 7, {{1, "Kava", 1, 0.22, 1}}, {{1, 1}});
    invoice("2026-03-14 18:00:00", 7, {{1, "Kava", 1, 0.22, 2}}, {{1, 2}});
    invoice("2026-03-15 01:59:59", 7, {{1, "Kava", 1, 0.22, 4}}, {{1, 4}});
    invoice("2026-03-15 02:00:00", 7, {{1, "Kava", 1, 0.22, 8}}, {{1, 8}});
    const auto data = report("2026-03-14");
    ASSERT_TRUE(data);
    EXPECT_EQ(pairs(data->value("summary").toList(), "title", "total_price"),
              QStringList({"Gotovina=6", "Kartica=0", "Mobilno=0"}));
    EXPECT_EQ(pairs(data->value("vats").toList(), "perc", "value"), QStringList({"0.22=6"}));
    EXPECT_EQ(pairs(data->value("articles").toList(), "title", "total_quantity"),
              QStringList({"Kava=2"}));
}

TEST_F(ReportTest, SummaryPaymentTypesDeliveryRowAndOwnDocuments)
{
    Settings::_writeLocalSettings("delivery_orders", "1");
    // Card takes 4 from this invoice and 5.5 from the next, giving 9.5; the 100 of the day before
    // must not appear.
    invoice("2026-03-14 09:00:00", 7, {{1, "Kava", 1, 0.22, 10}}, {{1, 6}, {2, 4}});
    invoice("2026-03-14 10:00:00", 8, {{1, "Kava", 1, 0.22, 5.5}}, {{2, 5.5}});
    invoice("2026-03-13 10:00:00", 7, {{1, "Kava", 1, 0.22, 100}}, {{1, 100}});
    // These lines add up to 3 + 4 = 7, expected as a row of its own behind the payment types, with
    // order_num 999.
    deliveryOrder("2026-03-14 11:00:00", 8,
                  {{1, "Kava", 2, 0.22, 3}, {3, "Striženje", 1, 0.22, 4}});

    const auto all = report("2026-03-14");
    ASSERT_TRUE(all);
    EXPECT_EQ(pairs(all->value("summary").toList(), "title", "total_price"),
              QStringList({"Gotovina=6", "Kartica=9.5", "Mobilno=0", "Postopna dobava=7"}));
    EXPECT_EQ(all->value("summary").toList().last().toMap().value("order_num").toInt(), 999);

    // With reports_self_traffic_only set, the figures narrow to employee 8: cash falls to 0 and
    // card to 5.5. The delivery order is his, so 7 stays, and his employee total is 5.5 + 7 =
    // 12.5, while VAT counts the invoice alone.
    const QVariantMap marko{{"id", 8}, {"reports_self_traffic_only", 1}};
    const auto own = report("2026-03-14", marko);
    ASSERT_TRUE(own);
    EXPECT_EQ(pairs(own->value("summary").toList(), "title", "total_price"),
              QStringList({"Gotovina=0", "Kartica=5.5", "Mobilno=0", "Postopna dobava=7"}));
    EXPECT_EQ(pairs(own->value("employees").toList(), "title", "total_price"),
              QStringList({"Marko Kovač=12.5"}));
    EXPECT_EQ(pairs(own->value("vats").toList(), "perc", "value"), QStringList({"0.22=5.5"}));

    // A day without documents: one 0 per type and the delivery row, nothing else.
    const auto empty = report("2026-03-20");
    ASSERT_TRUE(empty);
    EXPECT_EQ(pairs(empty->value("summary").toList(), "title", "total_price"),
              QStringList({"Gotovina=0", "Kartica=0", "Mobilno=0", "Postopna dobava=0"}));
    for (const char* list : {"vats", "employees", "articles", "services"}) {
        EXPECT_TRUE(empty->value(list).toList().isEmpty()) << list;
    }

    // The delivery order is still in the table; with the setting off its row disappears, leaving
    // the three payment types.
    Settings::_writeLocalSettings("delivery_orders", "0");
    const auto without = report("2026-03-14");
    ASSERT_TRUE(without);
    EXPECT_EQ(without->value("summary").toList().size(), 3);
}

TEST_F(ReportTest, StartingCashAndDeposits)
{
    // Employee 7 has an open shift with 100, employee 8 a closed one with 40 and an open one with
    // 25.5. A shift without datetime_end counts as open, so the expected cash is 100 + 25.5 =
    // 125.5.
    insert("shifts",
           {{"employee_id", 7}, {"datetime_start", "2026-03-14 07:00:00"}, {"amount_start", 100}});
    insert("shifts", {{"employee_id", 8},
                      {"datetime_start", "2026-03-14 08:00:00"},
                      {"datetime_end", "2026-03-14 12:00:00"},
                      {"amount_start", 40}});
    insert("shifts",
           {{"employee_id", 8}, {"datetime_start", "2026-03-14 13:00:00"}, {"amount_start", 25.5}});
    // The deposits of the day, 50 and 20, are reported with a minus sign as -70; the 1000 falls on
    // the next day and stays out.
    insert("deposits",
           {{"employee_id", 7}, {"deposit_datetime", "2026-03-14 12:00:00"}, {"amount", 50}});
    insert("deposits",
           {{"employee_id", 8}, {"deposit_datetime", "2026-03-14 13:00:00"}, {"amount", 20}});
    insert("deposits",
           {{"employee_id", 8}, {"deposit_datetime", "2026-03-15 13:00:00"}, {"amount", 1000}});
    struct Case
    {
        const char* name;
        const char* shifts;
        const char* amountMin;
        const char* cashDeposit;
        QVariantMap employee;
        double startCash, deposits;
    };
    const QVariantMap ana{{"id", 7}, {"reports_self_traffic_only", 1}};
    // With shifts on, amount_min is not used, even at 30. With shifts off it is the starting cash,
    // and an empty value gives 0. cash_deposit decides by itself whether deposits are counted.
    const QList<Case> cases = {
        {"shifts: open shifts only", "1", "30", "1", {}, 125.5, -70},
        {"shifts, own", "1", "", "1", ana, 100, -50},
        {"no shifts, amount_min", "0", "30", "0", {}, 30, 0},
        {"no shifts, no amount_min", "0", "", "1", {}, 0, -70},
        {"no shifts, amount_min 0", "0", "0", "0", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings::_writeLocalSettings("shifts", c.shifts);
        Settings::_writeLocalSettings("amount_min", c.amountMin);
        Settings::_writeLocalSettings("cash_deposit", c.cashDeposit);
        const auto data = report("2026-03-14", c.employee);
        ASSERT_TRUE(data);
        EXPECT_DOUBLE_EQ(data->value("summary_start_cash").toDouble(), c.startCash);
        EXPECT_DOUBLE_EQ(data->value("summary_deposit_cash").toDouble(), c.deposits);
        // EXPECT_DOUBLE_EQ takes -0.0 and 0.0 as equal, so a negated empty sum would pass the
        // check above; signbit() tells them apart.
        EXPECT_FALSE(std::signbit(data->value("summary_deposit_cash").toDouble()) &&
                     c.deposits == 0)
            << "no negative zero";
    }
}

TEST_F(ReportTest, VatEmployeesArticlesAndServices)
{
    Settings::_writeLocalSettings("delivery_orders", "1");
    invoice("2026-03-14 09:00:00", 8,
            {{1, "Kava", 2, 0.22, 3}, {3, "Striženje", 1, "0.220000", 20}, {2, "Čaj", 1, 0.095, 2}},
            {{1, 25}});
    // Article 4 is of type 3, and 99 and 0 have no row in articles, so these lines stay out of
    // both quantity lists. Their totals still count for VAT: at 0.22 the two invoices give 3 + 20
    // + 40 + 0.1 + 1 = 64.1.
    invoice("2026-03-14 10:00:00", 7,
            {{3, "Striženje", 2, 0.22, 40},
             {2, "Čaj", 0.1, 0.095, 0.5},
             {4, "Embalaža", 1, 0.22, 0.1},
             {99, "Izbrisan", 5, 0.22, 1},
             {0, "Prosto", 1, 0, 1}},
            {{2, 42.6}});
    invoice("2026-03-14 11:00:00", 7, {}, {}); // no lines: adds 0
    deliveryOrder("2026-03-14 12:00:00", 8,
                  {{3, "Striženje", 3, 0.22, 60}, {2, "Čaj", 0.2, 0.095, 1}});

    const auto data = report("2026-03-14");
    ASSERT_TRUE(data);
    // 0.22 and "0.220000" are one rate; delivery orders do not count; rates ascend.
    EXPECT_EQ(pairs(data->value("vats").toList(), "perc", "value"),
              QStringList({"0=1", "0.095=2.5", "0.22=64.1"}));
    // Unlike VAT, employee totals include delivery orders: 25 + 61 = 86 for employee 8, while the
    // 42.6 of employee 7 comes from invoices alone.
    EXPECT_EQ(pairs(data->value("employees").toList(), "title", "total_price"),
              QStringList({"Ana Novak=42.6", "Marko Kovač=86"}));
    // Čaj: 1 + 0.1 + 0.2 is 1.3, not 1.3000000000000003; then by title.
    EXPECT_EQ(pairs(data->value("articles").toList(), "title", "total_quantity"),
              QStringList({"Kava=2", "Čaj=1.3"}));
    // Invoices and delivery orders both add to the quantities: 1 + 2 + 3 = 6.
    EXPECT_EQ(pairs(data->value("services").toList(), "title", "total_quantity"),
              QStringList({"Striženje=6"}));
    EXPECT_EQ(data->value("services").toList().first().toMap().value("art_id").toInt(), 3);
}

TEST_F(ReportTest, ANewRunAbandonsTheOldOneAndFailuresAreReported)
{
    // The two days differ in cash, 1 and 2, so the amount in an answer tells which run sent it.
    invoice("2026-03-13 09:00:00", 7, {{1, "Kava", 1, 0.22, 1}}, {{1, 1}});
    invoice("2026-03-14 09:00:00", 7, {{1, "Kava", 1, 0.22, 2}}, {{1, 2}});
    auto h = ReportHandler::create();
    EventRecorder rec(h->dispatcher(), {"complete", "reportError"});
    // Runs abandoned after 0, 1, 2 … turns of the loop: every "complete" that arrives carries
    // the day of the latest _setData, never one of an abandoned run.
    const QMap<QString, QString> cash{{"2026-03-13", "Gotovina=1"}, {"2026-03-14", "Gotovina=2"}};
    QStringList wrong;
    int marker = 0;
    // The address of marker is the key under which the listener is added and later removed; its
    // value is not used. The listener compares the answer with h->date() at the moment of
    // dispatch, which is the day last asked for.
    h->addEventListener("complete", &marker, [&](const CustomEvent& e) {
        const QString got = pairs(e.params().value("data").toMap().value("summary").toList(),
                                  "title", "total_price")
                                .first();
        if (got != cash.value(h->date())) {
            wrong << h->date() + " got " + got;
        }
    });
    // Between 0 and 7 turns of the loop pass before the next call, and the series is repeated
    // three times, so runs are cut off at different stages of their work.
    for (int i = 0; i < 24; ++i) {
        h->_setData(i % 2 == 0 ? "2026-03-13" : "2026-03-14");
        for (int turn = 0; turn < i % 8; ++turn) {
            QCoreApplication::processEvents();
        }
    }
    h->_setData("2026-03-14");
    ASSERT_TRUE(testloop::runUntil(
        [&] { return !rec.events().isEmpty() && !h->_getData()->summary.isEmpty(); }));
    // Draining the loop while the listener is still attached gives a late answer from an abandoned
    // run the chance to be caught.
    testloop::runUntilIdle();
    h->removeAllListeners(&marker);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join("; ").toStdString();
    EXPECT_EQ(rec.count("reportError"), 0);
    EXPECT_EQ(pairs(rec.events().last().params().value("data").toMap().value("summary").toList(),
                    "title", "total_price")
                  .first(),
              "Gotovina=2");
    EXPECT_EQ(h->_getData()->summary.first().toMap().value("total_price").toDouble(), 2);

    // A run abandoned before its first answer sends nothing.
    rec.clear();
    // No turn of the loop passes between the two calls, so the first run cannot have answered yet,
    // and exactly one complete is expected.
    h->_setData("2026-03-13");
    h->_setData("2026-03-14");
    ASSERT_TRUE(rec.waitFor({"complete", "reportError"}));
    testloop::runUntilIdle();
    EXPECT_EQ(rec.types(), QStringList({"complete"}));
    h->_clearData();
    EXPECT_FALSE(h->_getData());

    // A statement that fails ends the run with "reportError" and no report held.
    Settings::_writeLocalSettings("cash_deposit", "1");
    // cash_deposit is on so that the run needs the deposits table; dropping it then makes a
    // statement fail.
    ASSERT_TRUE(sql("DROP TABLE deposits"));
    rec.clear();
    h->_setData("2026-03-14");
    ASSERT_TRUE(rec.waitFor({"complete", "reportError"}));
    // Runs the loop dry before the types are compared, so that a second event after the error
    // would show up.
    testloop::runUntilIdle();
    EXPECT_EQ(rec.types(), QStringList({"reportError"}));
    EXPECT_FALSE(h->_getData());

    rec.clear();
    h->_setData("14.03.2026");
    ASSERT_TRUE(rec.waitFor({"complete", "reportError"}));
    EXPECT_EQ(rec.types(), QStringList({"reportError"}));
}

} // namespace

namespace {

// Every report statement finds documents through the indexes on their date columns and lines
// through the indexes on the referring columns: no document or line table is scanned whole.
TEST_F(ReportTest, StatementsUseTheIndexes)
{
    // Holds a value for the placeholders the statements may use. EXPLAIN QUERY PLAN plans a
    // statement without running it, so no matching rows are needed.
    const QVariantMap values{
        {"start", "2026-03-14 00:00:00"}, {"end", "2026-03-15 00:00:00"}, {"employee", 7},
        {"open", "0000-00-00 00:00:00"},  {"delivery_title", "x"},        {"type", 1}};
    // Small lookup tables may be read whole; so may SQLite's own intermediate results.
    const QRegularExpression allowed(
        QStringLiteral("SCAN (pt|schedule|payment_types|CONSTANT ROW|\\(subquery-\\d+\\))"));
    // Whose documents are read and whether delivery orders count are both arguments of
    // ReportStatements::all(), so the four combinations are planned in turn.
    for (bool own : {false, true}) {
        for (bool delivery : {false, true}) {
            for (const QString& statement : ReportStatements::all(own, delivery)) {
                QVariantMap bound;
                for (auto it = values.begin(); it != values.end(); ++it) {
                    // Picks the values whose names occur in this statement, so bound holds none
                    // that it does not mention.
                    if (statement.contains(":" + it.key())) {
                        bound.insert(it.key(), it.value());
                    }
                }
                const auto plan = sql("EXPLAIN QUERY PLAN " + statement, bound);
                ASSERT_TRUE(plan) << statement.toStdString();
                QStringList details;
                for (const QVariant& r : *plan) {
                    details << r.toMap().value("detail").toString();
                }
                for (const QString& d : details) {
                    // SQLite starts a detail with SCAN when it walks a whole table or index, and
                    // with SEARCH when it looks up a part. Walking a covering index from end to
                    // end therefore fails here too.
                    if (d.startsWith("SCAN ")) {
                        EXPECT_TRUE(allowed.match(d).hasMatch())
                            << d.toStdString() << "\n in " << statement.toStdString() << "\n"
                            << details.join('\n').toStdString();
                    }
                }
                // At least one step must go through an index whose name starts with idx_. A
                // primary key lookup, or an automatic index that SQLite builds for the query, is
                // worded differently and does not satisfy this.
                EXPECT_TRUE(details.join('\n').contains("USING INDEX idx_") ||
                            details.join('\n').contains("USING COVERING INDEX idx_"))
                    << statement.toStdString();
            }
        }
    }
}

} // namespace

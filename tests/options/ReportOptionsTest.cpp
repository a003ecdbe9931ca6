/*
 * Checks the report at three levels: the date arithmetic alone, the list item that arranges a
 * day's sections, and the whole screen driven by taps in the running app. The app tests put
 * invoices and opening hours straight into the database, open the report from the side menu and
 * pump the event loop until loading ends. Answers arrive later than the taps that ask for them, so
 * two dates are told apart throughout: currDate is the day last requested, shownDate the day whose
 * data is on display.
 */
#include "OptionsFixture.h"

#include "core/FormatHelper.h"
#include "core/Settings.h"
#include "documents/ReportHandler.h"
#include "options/Documents/DocumentPrintDialog.h"
#include "options/Report/ReportList.h"
#include "options/Report/ReportListItem.h"
#include "options/Report/ReportRow.h"
#include "options/ReportOptions.h"
#include "shell/CustomButton.h"
#include "shell/MsgDialog.h"
#include "shell/PreventTouchOverlay.h"
#include "support/PeerProcess.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

#include <QGraphicsView>
#include <QTemporaryDir>

TEST(ReportOptionsDates, BusinessDateFromYesterdaysOpeningHours)
{
    struct Case
    {
        const char* now;
        int id;
        const char* start;
        const char* end;
        const char* expected;
    };
    // The end time is exclusive: with 20:00 to 02:00, 01:30:00 still belongs to 2026-03-13 while
    // 02:00:00 already gives 2026-03-14. Equal times, 06:00 to 06:00, count as running round to
    // the next day, so 05:59:59 is still yesterday's. Hours of 08:00 to 16:00 do not cross
    // midnight, so 10:00 stays on its own day although it is earlier than the end.
    const QList<Case> cases = {
        {"2026-03-14 01:30:00", 1, "20:00:00", "02:00:00", "2026-03-13"},
        {"2026-03-14 02:00:00", 1, "20:00:00", "02:00:00", "2026-03-14"},
        {"2026-03-14 19:00:00", 1, "20:00:00", "02:00:00", "2026-03-14"},
        {"2026-03-14 05:59:59", 1, "06:00:00", "06:00:00", "2026-03-13"},
        {"2026-03-14 06:00:00", 1, "06:00:00", "06:00:00", "2026-03-14"},
        {"2026-03-14 10:00:00", 1, "08:00:00", "16:00:00", "2026-03-14"},
        {"2026-03-14 01:30:00", 0, "20:00:00", "02:00:00", "2026-03-14"},
        {"2026-01-01 01:00:00", 4, "20:00:00", "02:00:00", "2025-12-31"},
    };
    for (const Case& c : cases) {
        // An id of 0 stands for no opening-hours row: an empty map is passed, and 01:30 then stays
        // on its own calendar day.
        const QVariantMap row =
            c.id ? QVariantMap{{"id", c.id}, {"time_start", c.start}, {"time_end", c.end}}
                 : QVariantMap{};
        EXPECT_EQ(ReportOptions::businessDate(c.now, row), c.expected)
            << c.now << " " << c.start << "-" << c.end;
    }
    // Steps carry over month and year ends. The day after 28 February is 1 March in 2026 but 29
    // February in 2024, a leap year.
    EXPECT_EQ(ReportOptions::shiftDate("2026-02-28", 1), "2026-03-01");
    EXPECT_EQ(ReportOptions::shiftDate("2024-02-28", 1), "2024-02-29");
    EXPECT_EQ(ReportOptions::shiftDate("2026-01-01", -1), "2025-12-31");
    EXPECT_EQ(ReportOptions::shiftDate("2026-12-31", 1), "2027-01-01");
}

// The view on its own, without the simulator: arrangement by rights and the formats.
class ReportViewTest : public ShellApp
{
protected:
    // The expected texts depend on these settings: with two decimals, a decimal comma and a dot
    // for thousands, 1234.5 reads "1.234,50". English is loaded because titles and fixed rows such
    // as "Total" are compared word for word.
    void SetUp() override
    {
        ShellApp::SetUp();
        LangPack::_loadLangPack("en");
        Settings::_writeLocalSettings("number_decimal_precision", "2");
        Settings::_writeLocalSettings("number_decimal_separator", ",");
        Settings::_writeLocalSettings("number_thousand_separator", ".");
    }
    // `held` lists section names, and mid(8) cuts "reports_" off each right, so "reports_summary"
    // is looked up as "summary". Rights that are not held are written as 0 and the whole user
    // record is replaced, so nothing granted by an earlier call remains.
    static void rights(const QString& held)
    {
        QVariantMap employee{{"id", 1}};
        for (const char* r :
             {"reports_summary", "reports_employees", "reports_articles", "reports_services"}) {
            employee.insert(r, held.contains(QString(r).mid(8)) ? 1 : 0);
        }
        GlobalStore::set(GlobalStore::LOCAL_USER_DATA, employee);
    }
    // The payments add up to 1234.5 + 10 + 5 = 1249.5, and the deposit of -50 is kept apart from
    // them. Services stay empty to cover a section that is shown without any entries.
    static ReportData data()
    {
        ReportData d;
        d.summary = {QVariantMap{{"title", "Cash"}, {"total_price", 1234.5}, {"order_num", 1}},
                     QVariantMap{{"title", "Card"}, {"total_price", 10}, {"order_num", 2}},
                     QVariantMap{{"title", "Delivery"}, {"total_price", 5}, {"order_num", 999}}};
        d.summary_deposit_cash = -50;
        d.employees = {QVariantMap{{"em_id", 1}, {"title", "Ana Novak"}, {"total_price", 20}}};
        // Sums of stored quantities carry binary noise until rounded to six decimals.
        d.articles = {
            QVariantMap{{"art_id", 1}, {"title", "Coffee"}, {"total_quantity", 0.1 + 0.2}},
            QVariantMap{{"art_id", 2}, {"title", "Tea"}, {"total_quantity", 2.2}}};
        d.services = {};
        return d;
    }
    // Joins title and value with a bar, so one comparison covers the texts, the number of rows and
    // their order.
    static QStringList lines(ReportListItem& v, const QString& section)
    {
        QStringList out;
        for (ReportRow* r : v.rows(section)) {
            out << r->titleField()->text() + "|" + r->valueField()->text();
        }
        return out;
    }
};

TEST_F(ReportViewTest, SectionsFollowRightsInTwoColumnsAndTwoBands)
{
    ReportListItem view(600);
    // The view stays hidden until its first data arrives.
    EXPECT_FALSE(view.isVisible());
    rights("summary employees articles services");
    view._update(data());
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(lines(view, "summary"), QStringList({"Cash|1.234,50", "Card|10,00", "Delivery|5,00",
                                                   "Total|1.249,50", "Cash deposit|-50,00"}));
    // Employees get no total row. Quantities drop trailing zeros despite the two-decimal setting,
    // and 0.3 + 2.2 gives "2,5x". Services have no entries but still end in a total of "0x".
    EXPECT_EQ(lines(view, "employees"), QStringList({"Ana Novak|20,00"}));
    EXPECT_EQ(lines(view, "articles"), QStringList({"Coffee|0,3x", "Tea|2,2x", "Total|2,5x"}));
    EXPECT_EQ(lines(view, "services"), QStringList({"Total|0x"}));
    EXPECT_EQ(view.sectionTitle("summary")->text(), "Summary:");
    // The two column positions are measured while all four sections are shown; the cases below
    // compare against them.
    const qreal left = view.sectionTitle("summary")->x();
    const qreal right = view.sectionTitle("employees")->x();
    EXPECT_GT(right, left);
    EXPECT_EQ(view.sectionTitle("employees")->y(), view.sectionTitle("summary")->y());
    EXPECT_EQ(view.sectionTitle("articles")->x(), left);
    EXPECT_EQ(view.sectionTitle("services")->x(), right);
    // The bottom band starts below the taller column (the summary).
    EXPECT_GE(view.sectionTitle("articles")->y(), view.rows("summary").last()->y() + 30);
    EXPECT_GT(view.printButton()->y(), view.rows("articles").last()->y());
    EXPECT_EQ(view.printButton()->label(), "Print");
    SceneRenderer::save(&view, "options_report_view_all", 1.0, Theme::background);

    // Sections close up when others are missing. One that is alone in its band moves to the first
    // column, so "employees" and "services" each stand at the left when held alone, and the bottom
    // band moves to the top when nothing above it is shown.
    struct Case
    {
        const char* held;
        QStringList shown;  // in the first column, top band first
        QStringList second; // in the second column
        bool servicesOnTop;
    };
    const QList<Case> cases = {
        {"employees", {"employees"}, {}, false},
        {"articles services", {"articles"}, {"services"}, true},
        {"services", {"services"}, {}, true},
        {"", {}, {}, false},
    };
    for (const Case& c : cases) {
        rights(c.held);
        view._update(data());
        for (const QString s : {"summary", "employees", "articles", "services"}) {
            // The same view and the same data serve every case, so rows left over from the case
            // before would be caught here as rows of a section without its right.
            const bool on = c.shown.contains(s) || c.second.contains(s);
            EXPECT_EQ(view.sectionTitle(s)->isVisible(), on) << c.held << " " << s.toStdString();
            if (!on) {
                EXPECT_TRUE(view.rows(s).isEmpty()) << c.held << " " << s.toStdString();
            }
        }
        for (const QString& s : c.shown) {
            EXPECT_EQ(view.sectionTitle(s)->x(), left) << c.held;
        }
        for (const QString& s : c.second) {
            EXPECT_EQ(view.sectionTitle(s)->x(), right) << c.held;
        }
        SceneRenderer::save(
            &view, QString("options_report_view_%1").arg(QString(c.held).replace(' ', '_')), 1.0,
            Theme::background);
        if (c.servicesOnTop) {
            // The summary title is hidden in these cases but still has a position, which serves as
            // the height of the top band.
            EXPECT_EQ(view.sectionTitle("services")->y(), view.sectionTitle("summary")->y());
        }
    }
    // Only the print button: it stands at the top.
    EXPECT_LT(view.printButton()->y(), 60);

    // No starting cash and no deposits: neither row.
    rights("summary");
    ReportData d = data();
    d.summary_deposit_cash = 0;
    d.summary_start_cash = 100;
    view._update(d);
    // mid(4) skips the three payments and the total. What remains is the starting cash of 100; a
    // deposit sum of 0 adds no row.
    EXPECT_EQ(lines(view, "summary").mid(4), QStringList({"Starting cash|100,00"}));
}

// Runs the report inside the whole app, so the rows on display come from the screen's own queries
// on the database and not from a hand-made ReportData.
class ReportApp : public OptionsApp
{
protected:
    ReportOptions* report() { return qobject_cast<ReportOptions*>(menu()->subScreen("report")); }
    // The tap only starts the loading. Rows and dates can be read once isLoading has turned false,
    // so tests go through here before they look at the screen.
    void openReport()
    {
        openSideMenu();
        tapEntry("report");
        ASSERT_TRUE(pump([&] { return !report()->isLoading(); }));
        settle(100);
    }
    // An invoice of `when` with one coffee of `price`, paid in cash.
    void sale(const QString& when, double price, double qty)
    {
        dbRows(QString("INSERT INTO invoices (invoice_datetime, employee_id, employee_title) "
                       "VALUES ('%1', 1, 'Ana Novak')")
                   .arg(when));
        // The invoice just inserted is found again as the highest id, so its content and payment
        // must be written before another invoice is added.
        const QString id = "(SELECT MAX(id) FROM invoices)";
        dbRows(QString("INSERT INTO invoices_content (invoice_id, art_id, title, quantity, vat, "
                       "total_price, order_num) VALUES (%1, 9001, 'Coffee', %2, 22, %3, 1)")
                   .arg(id)
                   .arg(qty)
                   .arg(price));
        // The payment type is the first one by order_num, read from the table instead of a fixed
        // id. If payment_types were empty, the SELECT would give no row and the invoice would stay
        // without a payment.
        dbRows(QString("INSERT INTO invoices_payments (invoice_id, payment_type, amount_total, "
                       "info_datetime, info_employee_id, order_num) SELECT %1, id, %2, '%3', 1, 1 "
                       "FROM payment_types ORDER BY order_num LIMIT 1")
                   .arg(id)
                   .arg(price)
                   .arg(when));
    }
    // The opening hours in use, made of `rows` of (id, enabled, day, time_start, time_end,
    // order_num).
    void useOpeningHours(const QString& rows)
    {
        // The setting switches the opening hours on, and the table is emptied first so that rows
        // already in it cannot affect the result.
        Settings::_writeLocalSettings("schedule", "1");
        dbRows("DELETE FROM schedule");
        dbRows("INSERT INTO schedule (id, enabled, day, time_start, time_end, order_num) VALUES " +
               rows);
    }
    // The total is the last row of the section. An empty string means that the section has no rows
    // at all.
    QString articlesTotal()
    {
        const auto rows = report()->view()->rows("articles");
        return rows.isEmpty() ? QString() : rows.last()->valueField()->text();
    }
    // A click handed straight to the button, with no turn of the event loop after it.
    static void press(DisplayObject* button) { button->dispatchEvent(DisplayObject::CLICK); }
    PreventTouchOverlay* blocker()
    {
        return GlobalStore::objectAs<PreventTouchOverlay>(GlobalStore::PREVENT_TOUCH);
    }
};

TEST_F(ReportApp, DaysArrowsLateAnswersAndPrinting)
{
    signIn();
    dbRows("INSERT OR IGNORE INTO articles (id, title, type) VALUES (9001, 'Coffee', 1)");
    // With the opening hours switched off, the screen opens on the clock's own day, here
    // 2026-03-14.
    Settings::_writeLocalSettings("schedule", "0");
    // The quantities differ, 3 on the 14th and 1 on the 13th, so the articles total tells which
    // day's data is on display.
    sale("2026-03-14 08:00:00", 3, 3);
    sale("2026-03-13 12:00:00", 1, 1);
    openReport();
    ReportOptions* r = report();
    EXPECT_EQ(r->shownDate(), "2026-03-14");
    EXPECT_TRUE(r->titleField()->text().startsWith("Report, "))
        << r->titleField()->text().toStdString();
    EXPECT_EQ(articlesTotal(), "3x");
    shot("options_report");

    // Back and forward within one turn of the loop: the view ends on the last requested day.
    press(r->leftArrow());
    press(r->rightArrow());
    press(r->leftArrow());
    // The steps -1, +1, -1 from the 14th end on the 13th. currDate follows at once, while the
    // loads are still open; an answer for one of the earlier steps must not replace the last one.
    EXPECT_EQ(r->currDate(), "2026-03-13");
    ASSERT_TRUE(pump([&] { return !r->isLoading(); }));
    settle(100);
    EXPECT_EQ(r->shownDate(), "2026-03-13");
    EXPECT_EQ(articlesTotal(), "1x");

    // A day asked for behind the screen's back is not the screen's: its answer is dropped and
    // a print tap before the screen's own day is there does nothing.
    press(r->rightArrow());
    // The press gave the event loop no turn, so the 14th is still being loaded when the print
    // button is clicked.
    EXPECT_TRUE(r->isLoading());
    press(r->view()->printButton());
    EXPECT_FALSE(r->isPrinting());
    EXPECT_FALSE(blocker()->isActive());
    ASSERT_TRUE(pump([&] { return !r->isLoading(); }));
    EXPECT_EQ(r->shownDate(), "2026-03-14");
    // Loads the 13th into the handler without moving the screen, which stays on the 14th with its
    // 3x. From here on the two disagree about the day, and the print tap below is refused.
    r->handler()->_setData("2026-03-13");
    settle(300);
    EXPECT_EQ(articlesTotal(), "3x");
    tap(r->view()->printButton());
    EXPECT_FALSE(r->isPrinting()) << "the handler holds another day";

    // A print without a printer: the message by printer type, label and touches restored.
    tap(r->rightArrow());
    // Going right and then left again leads back to the 14th and makes the handler load that day
    // anew, which ends the disagreement.
    tap(r->leftArrow());
    ASSERT_TRUE(pump([&] { return !r->isLoading(); }));
    EXPECT_EQ(r->shownDate(), "2026-03-14");
    tap(r->view()->printButton());
    EXPECT_TRUE(r->isPrinting());
    EXPECT_TRUE(blocker()->isActive());
    EXPECT_EQ(r->view()->printButton()->label(), "Printing...");
    ASSERT_TRUE(pump([&] { return !r->isPrinting(); }));
    EXPECT_FALSE(blocker()->isActive());
    EXPECT_EQ(r->view()->printButton()->label(), "Print");
    // The dialog need not be fully open the moment the print ends, so its state is read after a
    // pause.
    settle(600);
    ASSERT_TRUE(r->msgDialog()->_dialogOpened());
    EXPECT_EQ(r->msgDialog()->titleField()->text(), LangPack::tr("print_dialog_print_error"));
    EXPECT_EQ(r->msgDialog()->textField()->text(),
              LangPack::tr("print_dialog_print_error_noprinter"));
    shot("options_report_print_error");
    r->msgDialog()->_hide(true);

    // On the printer sink: printed, no message.
    QTemporaryDir sinkDir;
    // A separate process on this machine plays the network printer. Its port is read only after
    // start() has succeeded, and the settings are written while the report stays open, so the next
    // print has to pick them up without a reopening.
    PeerProcess sink(QStringLiteral("printer-sink"),
                     QStringList{QStringLiteral("--out"), sinkDir.path()});
    ASSERT_TRUE(sink.start()) << sink.errorText().toStdString();
    Settings::_writeLocalSettings("printing_type", "LAN");
    Settings::_writeLocalSettings("printing_LAN_address", "127.0.0.1");
    Settings::_writeLocalSettings("printing_LAN_port", sink.port());
    Settings::_writeLocalSettings("printing_encoding", "utf-8");
    tap(r->view()->printButton());
    ASSERT_TRUE(pump([&] { return !r->isPrinting(); }));
    // The register being done does not mean that the sink has already written its job line, so
    // that line is awaited separately.
    ASSERT_TRUE(pump([&] { return sink.output().contains("job 0001 "); }))
        << sink.output().toStdString();
    settle(600);
    EXPECT_FALSE(r->msgDialog()->_dialogOpened());
    EXPECT_FALSE(blocker()->isActive());

    // Reopening starts again from the business date.
    tap(r->leftArrow());
    ASSERT_TRUE(pump([&] { return !r->isLoading(); }));
    // The screen is closed on the 13th, so the 14th seen after reopening cannot be the old day
    // carried over.
    menu()->_closeMenu(true);
    openReport();
    EXPECT_EQ(report()->shownDate(), "2026-03-14");
}

// At 01:30 on Sunday the 15th, Saturday's row decides whether the business day is still the 14th.
// The second row is for Sunday, day 1, whose hours start only at 20:00.
TEST_F(ReportApp, OpensOnYesterdayWhileItsHoursRunPastMidnight)
{
    clock.clock().setNow(QDateTime(QDate(2026, 3, 15), QTime(1, 30)));
    signIn();
    // 2026-03-14 is a Saturday: day 7.
    useOpeningHours("(1, 1, 7, '20:00:00', '23:59:00', 1), (2, 1, 1, '20:00:00', '23:00:00', 2)");
    openReport();
    EXPECT_EQ(report()->shownDate(), "2026-03-15");
    // With an end of 23:59 Saturday's hours were over before midnight, which gave the 15th. An end
    // of 05:00 lies before the start of 20:00 and so falls on the next morning; 01:30 is still
    // within it, which gives the 14th.
    dbRows("UPDATE schedule SET time_end='05:00:00' WHERE id=1");
    // The hours are read when the screen opens, so it is closed and opened again for the new end
    // to count.
    menu()->_closeMenu(true);
    openReport();
    EXPECT_EQ(report()->shownDate(), "2026-03-14");
}

// The opening-hours query answers after the arrows were used: the arrows' day stays.
TEST_F(ReportApp, ArrowsTappedWhileTheOpeningHoursAreReadWin)
{
    clock.clock().setNow(QDateTime(QDate(2026, 3, 15), QTime(1, 30)));
    signIn();
    // Saturday 2026-03-14 runs past midnight: the screen alone would open on the 14th.
    useOpeningHours("(1, 1, 7, '20:00:00', '05:00:00', 1)");
    struct Case
    {
        const char* name;
        QList<int> steps; // -1 the left arrow, +1 the right one
        QString day;
    };
    // The arrows count from the calendar day, the 15th, because the hours are not known yet: +1
    // gives the 16th and -1 -1 the 13th. The third case returns to the 15th, so a check that
    // merely compared the day with the starting one would take the screen for untouched and let
    // the 14th win.
    const QList<Case> cases = {
        {"right", {1}, "2026-03-16"},
        {"left twice", {-1, -1}, "2026-03-13"},
        {"left and right", {-1, 1}, "2026-03-15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openSideMenu();
        // The entry and the arrows within one turn of the loop: the query has not answered.
        press(menu()->entry("report"));
        ReportOptions* r = report();
        for (int step : c.steps) {
            press(step < 0 ? r->leftArrow() : r->rightArrow());
        }
        ASSERT_EQ(r->currDate(), c.day);
        // The pauses around the wait give the late opening-hours answer time to arrive and to do
        // its damage, if any, before the day is compared.
        settle(300);
        ASSERT_TRUE(pump([&] { return !r->isLoading(); }));
        settle(300);
        EXPECT_EQ(r->currDate(), c.day);
        EXPECT_EQ(r->shownDate(), c.day);
        EXPECT_EQ(r->titleField()->text(), "Report, " + FormatHelper::_formatDateAsString(c.day));
        menu()->_closeMenu(true);
        // Lets the menu finish closing before the next case opens it again.
        settle(600);
    }
    // Untouched, the same opening still shows the business day.
    openReport();
    EXPECT_EQ(report()->shownDate(), "2026-03-14");
}

// A report longer than its viewport: the view grows when the day's data arrives, after the
// list was first laid out, and the list must still scroll to its end by drag and by wheel.
TEST_F(ReportApp, ALongReportScrollsToItsPrintButtonByDragAndByWheel)
{
    signIn();
    Settings::_writeLocalSettings("schedule", "0");
    dbRows("INSERT INTO invoices (invoice_datetime, employee_id, employee_title) VALUES "
           "('2026-03-14 08:00:00', 1, 'Ana Novak')");
    // Thirty different articles on the one invoice give thirty rows, which with the total makes
    // the 31 expected below.
    for (int i = 0; i < 30; ++i) {
        const int art = 9100 + i;
        dbRows(QString("INSERT OR IGNORE INTO articles (id, title, type) VALUES (%1, 'Article "
                       "%2', 1)")
                   .arg(art)
                   .arg(i));
        dbRows(QString("INSERT INTO invoices_content (invoice_id, art_id, title, quantity, vat, "
                       "total_price, order_num) VALUES ((SELECT MAX(id) FROM invoices), %1, "
                       "'Article %2', 1, 22, 2, %3)")
                   .arg(art)
                   .arg(i)
                   .arg(i + 1));
    }
    openReport();
    ReportOptions* r = report();
    ASSERT_EQ(r->view()->rows("articles").size(), 31);
    ReportList* list = r->list();
    CustomButton* print = r->view()->printButton();
    // Both areas are in scene coordinates, like the button's rectangle. The button counts as in
    // view only when it lies wholly inside the list and wholly inside the window, since a list
    // that reached past the window's edge would hide it.
    const QRectF viewport = list->mapRectToScene(list->boundingRect());
    const QRectF stage(QPointF(0, 0), main->stage()->view()->size());
    auto printInView = [&] {
        const QRectF b = print->sceneBoundingRect();
        return viewport.contains(b) && stage.contains(b);
    };
    ASSERT_FALSE(printInView());
    // Both points lie 20 inside the list's edges, so the drag starts and ends on the list.
    const QPointF low(viewport.center().x(), viewport.bottom() - 20);
    const QPointF high(viewport.center().x(), viewport.top() + 20);

    // Dragged up: the content follows the finger and stays where it was let go.
    driver->drag(low, high, 10);
    settle(1500);
    // The position goes negative as the content moves up. In a viewport 600 high the finger
    // travels 560, and the list must have moved by more than 540 divided by the stage ratio, which
    // turns scene units into the list's own.
    EXPECT_LT(list->position(), -(viewport.height() - 60) / main->stage()->ratio())
        << "the drag moved the list at full speed, not as if past its end";
    // The limit of six drags keeps a list that does not move from looping for ever; the assertion
    // after the loop then reports it.
    for (int i = 0; i < 6 && !printInView(); ++i) {
        driver->drag(low, high, 10);
        settle(1500);
    }
    ASSERT_TRUE(printInView()) << list->position() << " of " << list->contentHeight();
    // At its end the list stands at its visible height minus the content height: 500 of height and
    // 800 of content would give -300.
    EXPECT_DOUBLE_EQ(list->position(), list->_bounds().height() - list->contentHeight());
    shot("options_report_long_end");
    // The button must also take taps at its scrolled place. No printer is set up, so the print
    // ends in the message dialog, which is closed before the scrolling goes on.
    tap(print);
    EXPECT_TRUE(r->isPrinting());
    ASSERT_TRUE(pump([&] { return !r->isPrinting(); }));
    settle(600);
    ASSERT_TRUE(r->msgDialog()->_dialogOpened());
    r->msgDialog()->_hide(true);
    settle(600);

    // The wheel: towards the top it stops at the first line, down it reaches the end again.
    for (int i = 0; i < 40 && list->position() < 0; ++i) {
        driver->wheel(viewport.center(), 1);
    }
    // Steps towards the top raise the position to exactly 0, and one more step must not make it
    // positive.
    EXPECT_DOUBLE_EQ(list->position(), 0);
    driver->wheel(viewport.center(), 1);
    EXPECT_DOUBLE_EQ(list->position(), 0) << "the wheel stops at the top";
    driver->wheel(viewport.center(), -1);
    EXPECT_LT(list->position(), 0);
    for (int i = 0; i < 40 && !printInView(); ++i) {
        driver->wheel(viewport.center(), -1);
    }
    ASSERT_TRUE(printInView());
    const double end = list->position();
    // Three steps at once from the end would overshoot if the position were not held at its lower
    // limit.
    driver->wheel(viewport.center(), -3);
    EXPECT_DOUBLE_EQ(list->position(), end) << "the wheel stops at the end";
    tap(print);
    EXPECT_TRUE(r->isPrinting());
    ASSERT_TRUE(pump([&] { return !r->isPrinting(); }));
}

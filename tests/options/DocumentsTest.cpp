/*
 * Exercises the documents screen from the list down to its print and late-confirmation dialogs,
 * along with the date window that limits the list. Some tests insert finished rows by SQL for
 * exact control of states and dates, while the confirmation tests save real invoices through
 * InvoiceHandler so that the simulator can answer for them. Settings are written before the screen
 * is opened, and a change made later is followed by a reopening that loads the list again. Rows
 * are addressed by position, newest document first, so dates in the test data decide which
 * document a test taps. Printing goes to a separate sink process, to a closed port or to no
 * printer at all.
 */
#include "OptionsFixture.h"

#include "core/Settings.h"
#include "documents/InvoiceData.h"
#include "documents/InvoiceHandler.h"
#include "options/Documents/DocumentConfirmDialog.h"
#include "options/Documents/DocumentList.h"
#include "options/Documents/DocumentListItem.h"
#include "options/Documents/DocumentPrintDialog.h"
#include "options/DocumentsOptions.h"
#include "options/HistoryWindow.h"
#include "shell/CustomLoginInput.h"
#include "shell/PreventTouchOverlay.h"
#include "support/ClosedPort.h"
#include "support/PeerProcess.h"
#include "ui/RectShape.h"
#include "ui/TextField.h"

#include <QFile>
#include <QGraphicsTextItem>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

// Checks the window by date arithmetic alone, without a screen or database; today is passed in, so
// the result does not depend on the clock.
TEST(HistoryWindowTest, DaysFromTheSetting)
{
    struct Case
    {
        const char* today;
        const char* limit;
        const char* first; // "" when off
        const char* last;
    };
    // The window reaches back the given number of days and ends today, both days included: 30 days
    // before 5 March 2026 is 3 February, and one day before 1 March 2024 is the leap day. Zero,
    // empty and non-numeric limits switch it off, which shows as two empty strings. A negative
    // limit is still counted, so -2 puts the first day two days after the last.
    const QList<Case> cases = {
        {"2026-03-14", "0", "", ""},
        {"2026-03-14", "", "", ""},
        {"2026-03-14", "many", "", ""},
        {"2026-03-14", "1", "2026-03-13", "2026-03-14"},
        {"2026-03-05", "30", "2026-02-03", "2026-03-05"},
        {"2026-01-10", "30", "2025-12-11", "2026-01-10"},
        {"2024-03-01", "1", "2024-02-29", "2024-03-01"},
        {"2026-03-14", "-2", "2026-03-16", "2026-03-14"},
    };
    for (const Case& c : cases) {
        const HistoryWindow w =
            HistoryWindow::forLimit(QDate::fromString(c.today, "yyyy-MM-dd"), c.limit);
        EXPECT_EQ(w.firstDay, c.first) << c.today << " " << c.limit;
        EXPECT_EQ(w.lastDay, c.last) << c.today << " " << c.limit;
    }
}

// Fixture for the list and its dialogs. seed() has to run before openDocuments(), since the rows
// are read when the screen loads.
class DocumentsApp : public OptionsApp
{
protected:
    void seed()
    {
        // Invoice 5 confirmed, 6 awaiting confirmation, 7 voided (format 2), and its reversal 8;
        // a delivery order 7 of 2026; an invoice far outside a short window.
        dbRows("INSERT INTO invoices (id, doc_format, doc_number, doc_prefix, "
               "business_premise_prefix, pos_prefix, invoice_datetime, voided_full, furs, "
               "furs_confirmed) VALUES "
               "(1, 1, 5, '2026', 'P1', 'B2', '2026-03-14 08:00:00', 0, 1, 1),"
               "(2, 1, 6, '2026', 'P1', 'B2', '2026-03-14 08:30:00', 0, 1, 0),"
               "(3, 2, 7, '2026', 'P1', 'B2', '2026-03-13 00:00:00', 1, 0, 0),"
               "(4, 2, 8, '2026', 'P1', 'B2', '2026-03-14 09:00:00', 1, 0, 0),"
               "(5, 1, 9, '2025', 'P1', 'B2', '2025-11-02 10:00:00', 0, 0, 0)");
        // Ids and document numbers differ: invoice 5 has id 1, invoice 6 has id 2 and so on.
        // Invoice 5 gets two lines, 10.50 and 2, while the reversal's -7 offsets the 7 of the
        // invoice it belongs to.
        dbRows("INSERT INTO invoices_content (invoice_id, total_price) VALUES "
               "(1, 10.5), (1, 2), (2, 3.2), (3, 7), (4, -7), (5, 1)");
        // The delivery order shares number 7 with an invoice, so a search for 7 has to find both.
        // Its time, 08:15, places it between invoices 5 and 6.
        dbRows("INSERT INTO delivery_orders (id, doc_number, doc_prefix, pos_prefix, "
               "order_datetime) VALUES (1, 7, '2026', 'B2', '2026-03-14 08:15:00')");
        dbRows(
            "INSERT INTO delivery_orders_content (delivery_order_id, total_price) VALUES (1, 4)");
    }
    DocumentsOptions* documents()
    {
        return qobject_cast<DocumentsOptions*>(menu()->subScreen("documents"));
    }
    void openDocuments()
    {
        openSideMenu();
        // Taps the entry unless documents is already the current sub screen. Tests that want a
        // fresh list tap the entry first and then call this helper, which taps again if that left
        // the screen.
        if (menu()->_optionSubScreenCurrent != "documents") {
            tapEntry("documents");
        }
        // An ASSERT inside a helper returns from the helper alone; the calling test goes on with
        // the failure recorded.
        ASSERT_TRUE(pump([&] { return !documents()->isLoading(); }));
        settle(100);
    }
    QStringList listedTitles()
    {
        QStringList out;
        // Without a list the result is empty, so a search with no hits can be compared in the same
        // way as one with rows.
        if (!documents()->list()) {
            return out;
        }
        for (ScrollListItem* i : documents()->list()->_items()) {
            out << static_cast<DocumentListItem*>(i)->row().title();
        }
        return out;
    }
    DocumentListItem* item(int i)
    {
        return static_cast<DocumentListItem*>(documents()->list()->_items().value(i));
    }
    void search(const QString& text)
    {
        CustomLoginInput* f = documents()->searchField();
        // Stands in for typing: the text is set in one go and a single keyUp event follows it.
        f->_setInputValue(text);
        f->inputField()->dispatchEvent("keyUp", {});
        // Gives the search time to start. Without the pause, the wait below could end on the idle
        // state from before the search.
        settle(400);
        ASSERT_TRUE(pump([&] { return !documents()->isLoading(); }));
    }
};

// Covers one row of each state in a single list, then loads the list again with a changed user and
// with changed settings.
TEST_F(DocumentsApp, ListsCountsAndRowButtonsByStateAndRights)
{
    signIn();
    seed();
    Settings::_writeLocalSettings("delivery_orders", "1");
    // With today as 2026-03-14 the window covers the 13th and 14th. Invoice 7, dated at midnight
    // of the 13th, is just inside, and the invoice of November 2025 is outside.
    Settings::_writeLocalSettings("history_limit", "1");
    // Pads the number in format 1 to four digits, so 6 shows as 0006; format 2 shows it unpadded.
    Settings::_writeLocalSettings("doc_num_length", "4");
    openDocuments();
    EXPECT_EQ(documents()->countField()->text(), "Documents count: 5");
    EXPECT_TRUE(documents()->unconfirmedField()->isVisible());
    // Invoice 6 is the one with furs 1 and furs_confirmed 0. Invoices 7 and 8 are unconfirmed as
    // well, but with furs 0 they do not count.
    EXPECT_EQ(documents()->unconfirmedField()->text(), "Unconfirmed: 1");
    // Newest first, with both kinds of document merged by time: 09:00, 08:30, 08:15, 08:00 and
    // then the day before. The row numbers used below follow this order.
    EXPECT_EQ(listedTitles(),
              (QStringList{"Invoice P1-B2-8", "Invoice B2-0006-2026", "D.Order B2-0007-2026",
                           "Invoice B2-0005-2026", "Invoice P1-B2-7"}));
    shot("options_documents");

    // Confirmed: Print and Void; awaiting: Confirm instead of Void; voided and reversal: Void
    // disabled; a delivery order: Void disabled.
    EXPECT_TRUE(item(3)->voidButton() && !item(3)->voidButton()->_disabled());
    EXPECT_EQ(item(3)->fiscalMark()->name(), "furs_confirmed_mc");
    EXPECT_TRUE(item(1)->confirmButton());
    EXPECT_FALSE(item(1)->voidButton());
    EXPECT_EQ(item(1)->fiscalMark()->name(), "furs_unconfirmed_mc");
    EXPECT_TRUE(item(0)->voidButton()->_disabled());
    EXPECT_TRUE(item(4)->voidButton()->_disabled());
    EXPECT_TRUE(item(2)->voidButton()->_disabled());
    EXPECT_FALSE(item(2)->fiscalMark());
    {
        // Gone before the list it hears is rebuilt below.
        EventRecorder taps(documents()->list()->events(), {"buttonTapped"});
        tap(item(0)->voidButton());
        EXPECT_EQ(taps.count("buttonTapped"), 0) << "a disabled Void does nothing";
    }

    // A non-manager: Void disabled on every row.
    QVariantMap user = GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap();
    user["manager"] = 0;
    GlobalStore::set(GlobalStore::LOCAL_USER_DATA, user);
    // The rows are built again under the changed user, since the button state is looked at without
    // a tap here.
    tapEntry("documents");
    openDocuments();
    EXPECT_TRUE(item(3)->voidButton()->_disabled());

    // Delivery orders off; the window off lists the old invoice too.
    Settings::_writeLocalSettings("delivery_orders", "0");
    Settings::_writeLocalSettings("history_limit", "0");
    tapEntry("documents");
    openDocuments();
    // Still five, but not the same five: the delivery order has gone and the invoice of 2025 has
    // come in.
    EXPECT_EQ(documents()->countField()->text(), "Documents count: 5");
    EXPECT_EQ(listedTitles().size(), 5);
    EXPECT_FALSE(listedTitles().contains("D.Order B2-0007-2026"));
    EXPECT_EQ(listedTitles().last(), "Invoice B2-0009-2025");
}

// Each typed text is checked against the complete list of hits in display order, so a surplus
// match fails as well as a missing one.
TEST_F(DocumentsApp, SearchFormsMatchExactly)
{
    signIn();
    seed();
    Settings::_writeLocalSettings("delivery_orders", "1");
    // With the window off, the invoice of 2025 can be found too.
    Settings::_writeLocalSettings("history_limit", "0");
    Settings::_writeLocalSettings("doc_num_length", "4");
    openDocuments();
    struct Case
    {
        const char* typed;
        QStringList found;
    };
    // A bare number is compared by value, so 007 equals 7 and finds both kinds of document. The
    // compound forms are premise-device-number for format 2 and device-number-year for format 1,
    // and there a padded number finds nothing. 2025 is no document's number but the prefix of
    // invoice 9. Typed quotes count as text to look for and match nothing.
    const QList<Case> cases = {
        {"7", {"D.Order B2-0007-2026", "Invoice P1-B2-7"}},
        {"007", {"D.Order B2-0007-2026", "Invoice P1-B2-7"}},
        {"P1-B2-7", {"Invoice P1-B2-7"}},
        {"B2-7-2026", {"D.Order B2-0007-2026"}},
        {"P1-B2-07", {}},
        {"B2-0007-2026", {}},
        {"2025", {"Invoice B2-0009-2025"}},
        {"x' OR '1'='1", {}},
    };
    for (const Case& c : cases) {
        // Adds the typed text to failure messages, including those raised inside search().
        SCOPED_TRACE(c.typed);
        search(c.typed);
        EXPECT_EQ(listedTitles(), c.found);
        EXPECT_EQ(documents()->emptyField()->isVisible(), c.found.isEmpty());
    }
    // A search that found nothing hid the counts; the next opening shows them again.
    EXPECT_FALSE(documents()->countField()->isVisible());
    // The last case found nothing, so the counts are hidden at this point and the reopening has to
    // bring them back.
    tapEntry("documents");
    openDocuments();
    EXPECT_TRUE(documents()->countField()->isVisible());
    // Five invoices and one delivery order: the reopened list is no longer narrowed by the last
    // search.
    EXPECT_EQ(listedTitles().size(), 6);
}

// No printer type is written in this test, so the attempt to print ends in the no-printer text.
TEST_F(DocumentsApp, CopyDialogWithoutPrinterShowsErrorAndKeepsNote)
{
    signIn();
    seed();
    Settings::_writeLocalSettings("history_limit", "0");
    Settings::_writeLocalSettings("doc_num_length", "4");
    openDocuments();
    // The same dialog object serves the whole test, including after the menu was closed and opened
    // again, so leftovers from one use could show up in the next.
    DocumentPrintDialog* dialog = documents()->printDialog();
    // Row 3 is invoice 5, after invoices 8 and 6 and the delivery order. The position therefore
    // depends on delivery orders being listed, a setting this test does not write.
    tap(item(3)->printButton());

    settle(600);
    ASSERT_TRUE(dialog->_dialogOpened());
    EXPECT_EQ(dialog->currentSlide(), "invoice_info");
    EXPECT_EQ(dialog->documentField()->text(), "Invoice B2-0005-2026");
    // The number of copies arrives after the dialog has opened, hence a wait instead of a direct
    // comparison.
    ASSERT_TRUE(pump([&] { return dialog->copiesField()->text() == "Copies: 0"; }));
    dialog->noteField()->_setInputValue("for the customer");
    shot("options_documents_copy");
    tap(dialog->okButton());
    ASSERT_TRUE(pump([&] { return dialog->currentSlide() == "print_error"; }));
    EXPECT_EQ(dialog->errorField()->text(), LangPack::tr("print_dialog_print_error_noprinter"));
    settle(600);
    shot("options_documents_copy_error");
    tap(dialog->backButton());
    EXPECT_EQ(dialog->currentSlide(), "invoice_info");
    EXPECT_EQ(dialog->noteField()->_getInputValue(), "for the customer");
    // A copy counts once it is printed, so the failed attempt must leave no print_copy event.
    EXPECT_EQ(dbRows("SELECT COUNT(*) n FROM invoices_events WHERE event_type='print_copy'")
                  .value(0)
                  .toMap()
                  .value("n")
                  .toInt(),
              0);

    // Closing the screen (here with the menu) hides the dialog at once; a new opening has an
    // empty note.
    menu()->_closeMenu(true);
    EXPECT_FALSE(dialog->isVisible());
    openDocuments();
    tap(item(3)->printButton());
    settle(600);
    EXPECT_TRUE(dialog->noteField()->_getInputValue().isEmpty());

    // The printer-type texts.
    EXPECT_EQ(DocumentPrintDialog::errorTextKey("BT"), "print_dialog_connect_error_bt");
    // These three types share one text. Bluetooth has its own, and an unknown type such as "x" is
    // treated like a missing printer.
    for (const char* t : {"LAN", "os_driver", "pos_terminal"}) {
        EXPECT_EQ(DocumentPrintDialog::errorTextKey(t), "print_dialog_connect_error_lan");
    }
    EXPECT_EQ(DocumentPrintDialog::errorTextKey("noprinter"), "print_dialog_print_error_noprinter");
    EXPECT_EQ(DocumentPrintDialog::errorTextKey("x"), "print_dialog_print_error_noprinter");
}

// Prints to a sink that runs as its own process, which shows that the job really left the register
// and not merely that the dialog closed.
TEST_F(DocumentsApp, CopyReachesThePrinterSinkAndDeliveryOrderPrintOpensNoDialog)
{
    signIn();
    seed();
    QTemporaryDir sinkDir; // not a TempDataDir: that would move the register's data
    PeerProcess sink(QStringLiteral("printer-sink"),
                     QStringList{QStringLiteral("--out"), sinkDir.path()});
    // The sink has to be running before its port is read for the settings below.
    ASSERT_TRUE(sink.start()) << sink.errorText().toStdString();
    Settings::_writeLocalSettings("printing_type", "LAN");
    Settings::_writeLocalSettings("printing_LAN_address", "127.0.0.1");
    Settings::_writeLocalSettings("printing_LAN_port", sink.port());
    Settings::_writeLocalSettings("printing_encoding", "utf-8");
    Settings::_writeLocalSettings("delivery_orders", "1");
    Settings::_writeLocalSettings("history_limit", "0");
    Settings::_writeLocalSettings("doc_num_length", "4");
    // seed() leaves the employee columns out; this fills them for all seeded invoices before one
    // is printed.
    dbRows("UPDATE invoices SET employee_id=1, employee_title='Ana Novak'");
    // The demo's delivery-order template depends on where the simulator runs; one of our own.
    Settings::_writeLocalPrintTemplates(
        "delivery_order",
        "<text cols=\"42\">DOBAVNICA {%order_number%}</text><new_line></new_line>\n"
        "<art_row><text cols=\"30\">{%art_title%}</text><text cols=\"12\" align=\"right\">"
        "{%art_total_price%}</text><new_line></new_line></art_row>\n");
    openDocuments();
    auto jobDone = [&](int n) {
        // Pads the job number to four digits, so job 1 is looked for as "job 0001 " with the blank
        // ending the number.
        const QString tag = QStringLiteral("job %1 ").arg(n, 4, 10, QLatin1Char('0'));
        // Searches the sink's output for the tag on every pass, so a job that finished before the
        // wait began should still be found.
        return pump([&] { return sink.output().contains(tag); });
    };

    // The copy of invoice 5: printed, its event stored with the note, the dialog closed.
    DocumentPrintDialog* dialog = documents()->printDialog();
    tap(item(3)->printButton());
    settle(600);
    dialog->noteField()->_setInputValue("lost receipt");
    tap(dialog->okButton());
    ASSERT_TRUE(jobDone(1)) << sink.output().toStdString();
    // The events are read after the dialog has gone, when the copy is complete.
    ASSERT_TRUE(pump([&] { return !dialog->isVisible(); }));
    const QVariantList events =
        dbRows("SELECT invoice_id, note FROM invoices_events WHERE event_type='print_copy'");
    ASSERT_EQ(events.size(), 1);
    // This is the row id of invoice 5, not its document number.
    EXPECT_EQ(events[0].toMap().value("invoice_id").toInt(), 1);
    EXPECT_EQ(events[0].toMap().value("note"), "lost receipt");
    auto* blocker = GlobalStore::objectAs<PreventTouchOverlay>(GlobalStore::PREVENT_TOUCH);
    EXPECT_FALSE(blocker->isActive());
    tap(item(3)->printButton());
    // The dialog now finds the event stored by the first copy, so the count has moved from 0 to 1.
    ASSERT_TRUE(pump([&] { return dialog->copiesField()->text() == "Copies: 1"; }));
    // Closes the dialog at once, so that if it is visible at the end of the test, the delivery
    // order must have opened it.
    dialog->_hide(true);

    // A delivery order's Print opens no dialog and leaves touches free once the print ends.
    tap(item(2)->printButton());
    ASSERT_TRUE(pump([&] { return !blocker->isActive(); }));
    settle(600);
    EXPECT_FALSE(dialog->isVisible());
}

namespace {

// A fiscal invoice of the simulator's premise and device, saved unconfirmed.
qint64 saveFiscalInvoice(int number, const QString& when)
{
    // Returns the stored id, or 0 when the save fails or no event arrives in time. The premise PP1
    // and device BLAG1 in the head must match the ones passed to the ZOI below.
    InvoiceData inv;
    inv.head = {{"id", "new"},
                {"doc_format", 2},
                {"doc_number", number},
                {"doc_prefix", "2026"},
                {"company_title", "Zelvik d.o.o."},
                {"company_vat_num", "SI 12345678"},
                {"pos_id", 3},
                {"pos_prefix", "BLAG1"},
                {"business_premise_prefix", "PP1"},
                {"invoice_datetime", when},
                {"currency", 978},
                {"employee_id", 1},
                {"employee_title", "Ana Novak"},
                {"employee_vat_num", "87654321"},
                {"employee_foreign", 0},
                {"furs", 1},
                {"furs_eor", ""},
                {"furs_confirmed", 0}};
    // 2 × 1.00 with 22 percent VAT on top makes 2.44; the payment settles exactly that, with
    // nothing to return.
    inv.content << QVariantMap{{"id", "new"},     {"art_id", 101},       {"code", "A1"},
                               {"title", "Kava"}, {"unit_mark", "kos"},  {"quantity", 2},
                               {"price", 1},      {"vat", 0.22},         {"vat_nontaxable_id", 0},
                               {"discount", 0},   {"total_price", 2.44}, {"currency", 978},
                               {"order_num", 1}};
    inv.payments << QVariantMap{{"id", "new"},
                                {"payment_type", 1},
                                {"payment_type_title", "Gotovina"},
                                {"amount_receive", 2.44},
                                {"amount_return", 0},
                                {"amount_total", 2.44},
                                {"info_datetime", when},
                                {"info_employee_id", 1},
                                {"order_num", 1}};
    // Computed after the line and payment are in, because inv.total() goes into it. Time, number,
    // premise and device are the same values as in the head, and the QR value is built from the
    // finished ZOI, which fixes the order of these steps.
    const QString zoi = InvoiceHandler::_fursGenerateZoi(when, number, "PP1", "BLAG1", inv.total());
    inv.head["furs_zoi"] = zoi;
    inv.head["furs_qr_value"] = InvoiceHandler::_fursGenerateQRcode(zoi, when);
    auto h = InvoiceHandler::create();
    // Created before the save so that an event sent from within it is not missed.
    EventRecorder rec(h->dispatcher(), {"invoiceSaved", "invoiceSaveError"});
    h->_setData("new", inv);
    h->_invoiceSave();
    const auto e = rec.waitFor({"invoiceSaved", "invoiceSaveError"}, 10000);
    return e && e->type() == "invoiceSaved" ? h->_getID() : 0;
}

} // namespace

// Two unconfirmed invoices take two paths through the same dialog: one is sent to the simulator,
// the other turns out to be confirmed already when Confirm is tapped.
TEST_F(DocumentsApp, LateConfirmationAgainstTheSimulator)
{
    signIn();
    Settings::_writeLocalSettings("company_vat_num", "SI 12345678");
    Settings::_writeLocalSettings("history_limit", "0");
    const qint64 first = saveFiscalInvoice(15, "2026-03-14 09:30:00");
    // Ten minutes later than the first, so invoice 16 is row 0 and invoice 15 is row 1.
    const qint64 second = saveFiscalInvoice(16, "2026-03-14 09:40:00");
    ASSERT_TRUE(first && second);
    openDocuments();
    ASSERT_EQ(listedTitles().size(), 2);
    EXPECT_EQ(documents()->unconfirmedField()->text(), "Unconfirmed: 2");
    DocumentConfirmDialog* dialog = documents()->confirmDialog();

    // Invoice 15 (the second row): confirmed late, the list refreshed, Void in place of Confirm.
    ASSERT_TRUE(item(1)->confirmButton());
    tap(item(1)->confirmButton());
    settle(600);
    ASSERT_TRUE(dialog->_dialogOpened());
    EXPECT_EQ(dialog->documentField()->text(), "Invoice PP1-BLAG1-15");
    shot("options_documents_confirm");
    tap(dialog->okButton());
    ASSERT_TRUE(pump([&] { return !dialog->_dialogOpened(); }, 20000));
    // A successful confirmation loads the list again, so rows are fetched anew through item() and
    // not kept in variables across this point.
    ASSERT_TRUE(pump([&] { return !documents()->isLoading() && documents()->list(); }));
    QVariantMap head =
        dbRows(QString("SELECT * FROM invoices WHERE id=%1").arg(first)).value(0).toMap();
    EXPECT_EQ(head.value("furs_confirmed").toInt(), 1);
    // Marks the invoice as confirmed after its issue, matching the confirm_delay event checked
    // below.
    EXPECT_EQ(head.value("furs_delay").toInt(), 1);
    EXPECT_FALSE(head.value("furs_eor").toString().isEmpty());
    EXPECT_EQ(dbRows(QString("SELECT COUNT(*) n FROM invoices_events WHERE invoice_id=%1 AND "
                             "event_type='confirm_delay'")
                         .arg(first))
                  .value(0)
                  .toMap()
                  .value("n")
                  .toInt(),
              1);
    EXPECT_FALSE(item(1)->confirmButton());
    // With the invoice confirmed, its row offers Void in the place where Confirm was.
    EXPECT_TRUE(item(1)->voidButton());
    EXPECT_EQ(documents()->countField()->text(), "Documents count: 2");
    EXPECT_EQ(documents()->unconfirmedField()->text(), "Unconfirmed: 1")
        << "the refresh counts again";
    EXPECT_FALSE(InvoiceHandler::isConfirmationHeld(first));
    // The synchronisation may confirm invoice 16 too, so it has to finish before that row is
    // edited by hand and its events are counted.
    pump([] { return !Sync::_syncInProgress() && !ZelvikAPI::_isInProgress(); }, 20000);

    // Invoice 16, confirmed by the synchronisation after the list was made (the run started
    // after the first confirmation confirms every unconfirmed invoice): no request, no event.
    dbRows(QString("UPDATE invoices SET furs_confirmed=1, furs_eor='X' WHERE id=%1").arg(second));
    // Read again at each call and compared with an earlier count instead of 0, because the
    // synchronisation may already have dealt with this invoice.
    auto delayEvents = [&] {
        return dbRows(QString("SELECT COUNT(*) n FROM invoices_events WHERE invoice_id=%1 AND "
                              "event_type='confirm_delay'")
                          .arg(second))
            .value(0)
            .toMap()
            .value("n")
            .toInt();
    };
    const int before = delayEvents();
    // The row was built before the update, so it still offers Confirm although the database says
    // otherwise.
    ASSERT_TRUE(item(0)->confirmButton());
    // The current list already satisfies "not loading and present". The run counter is what tells
    // the refreshed list from the old one.
    const int runs = documents()->listRuns();
    auto* blocker = GlobalStore::objectAs<PreventTouchOverlay>(GlobalStore::PREVENT_TOUCH);
    ASSERT_TRUE(pump([&] { return !blocker->isActive(); }));
    tap(item(0)->confirmButton());
    settle(600);
    ASSERT_TRUE(dialog->_dialogOpened());
    tap(dialog->okButton());
    ASSERT_TRUE(pump([&] { return !dialog->_dialogOpened(); }));
    EXPECT_EQ(delayEvents(), before);
    // The placeholder X would have been replaced if an answer from a new request had been stored.
    EXPECT_EQ(dbRows(QString("SELECT furs_eor FROM invoices WHERE id=%1").arg(second))
                  .value(0)
                  .toMap()
                  .value("furs_eor"),
              "X");
    ASSERT_TRUE(pump([&] {
        return !documents()->isLoading() && documents()->list() && documents()->listRuns() > runs;
    }));
    // After the refresh the row shows the state from the database, even though no request was made
    // for it.
    EXPECT_FALSE(item(0)->confirmButton());
}

// Runs two printer types through three languages, six rounds in all, and looks at the error text
// as it is drawn.
TEST_F(DocumentsApp, APrinterErrorShowsItsReasonsAsLinesInEveryLanguage)
{
    signIn();
    seed();
    Settings::_writeLocalSettings("history_limit", "0");
    // A network printer on a port nobody listens on, and a Bluetooth one without an adapter.
    const quint16 closedPort = closedLoopbackPort();
    // Zero would mean that no closed port was found, and the connection attempt would then test
    // something else.
    ASSERT_NE(closedPort, 0);
    // The addresses of both printers are set up front, so the loop has just the printer type to
    // switch.
    Settings::_writeLocalSettings("printing_LAN_address", "127.0.0.1");
    Settings::_writeLocalSettings("printing_LAN_port", QString::number(closedPort));
    Settings::_writeLocalSettings("printing_BT_mac", "00:11:22:33:44:55");
    openDocuments();
    DocumentPrintDialog* dialog = documents()->printDialog();
    for (const char* type : {"LAN", "BT"}) {
        Settings::_writeLocalSettings("printing_type", type);
        for (const char* lang : {"si", "en", "pl"}) {
            // Loaded before the dialog opens and the error is raised, so that both take their
            // texts from this language.
            LangPack::_loadLangPack(lang);
            tap(item(3)->printButton());
            settle(600);
            // Holds because the round before went back from the error slide and hid the dialog.
            ASSERT_EQ(dialog->currentSlide(), "invoice_info") << type << " " << lang;
            tap(dialog->okButton());
            ASSERT_TRUE(pump([&] { return dialog->currentSlide() == "print_error"; }, 30000))
                << type << " " << lang;
            settle(600);
            shot(QStringLiteral("options_documents_copy_error_%1_%2").arg(type, lang));
            // The plain text of the drawn item has line-break markup already turned into lines. A
            // remaining "<" would mean that a tag is shown to the user as characters.
            const QString drawn = dialog->errorField()->textItem()->toPlainText();
            EXPECT_FALSE(drawn.isEmpty()) << type << " " << lang;
            EXPECT_FALSE(drawn.contains('<')) << type << " " << lang << ": " << drawn.toStdString();
            // Leaves the error slide before hiding, so the next round starts from the invoice
            // again.
            tap(dialog->backButton());
            dialog->_hide(true);
        }
    }
}

// A failed late confirmation shows the error slide: the code, message and identifier of a
// refusal one per line under the lead text, or an empty code and identifier around the
// connection text; the invoice stays unconfirmed; Back leads to the invoice, whose Confirm
// tries again.
TEST_F(DocumentsApp, LateConfirmationFailuresShowTheErrorSlideAndBackTriesAgain)
{
    // Opens the dialog once and keeps it open through both failures and the final success, so the
    // way back from the error slide is tested along with the retry.
    signIn();
    Settings::_writeLocalSettings("company_vat_num", "SI 12345678");
    Settings::_writeLocalSettings("history_limit", "0");
    const qint64 id = saveFiscalInvoice(21, "2026-03-14 10:30:00");
    ASSERT_TRUE(id);
    openDocuments();
    DocumentConfirmDialog* dialog = documents()->confirmDialog();
    auto* blocker = GlobalStore::objectAs<PreventTouchOverlay>(GlobalStore::PREVENT_TOUCH);
    ASSERT_TRUE(item(0)->confirmButton());
    tap(item(0)->confirmButton());
    settle(600);
    ASSERT_TRUE(dialog->_dialogOpened());
    // Queries the row at each call, so later checks see what the latest attempt left behind.
    const auto headOf = [&] {
        return dbRows(QString("SELECT * FROM invoices WHERE id=%1").arg(id)).value(0).toMap();
    };

    // One table for both kinds of failure; the flag selects which three closing lines are
    // expected.
    const struct
    {
        const char* name;
        const char* fault;
        bool refusal; // the authority's answer, else no answer at all
    } failures[] = {{"refused by the authority", "data_error", true},
                    {"no connection", "drop", false}};
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        // Set for one round at a time and cleared at its end.
        sim->fault("invoice_furs_confirm", f.fault);
        // Holds at the start of each round: the opening before the loop, or Back in the previous
        // round, has led to this slide.
        ASSERT_EQ(dialog->currentSlide(), "invoice_info");
        EXPECT_EQ(dialog->okButton()->label(), "Confirm");
        tap(dialog->okButton());
        ASSERT_TRUE(pump([&] { return dialog->currentSlide() == "confirm_error"; }, 30000));
        settle(600);
        EXPECT_FALSE(blocker->isActive());
        EXPECT_EQ(dialog->errorTitleField()->text(), "Confirming error!");
        // The lead text comes first, so the last three lines are taken from the end. split() keeps
        // empty parts, which is why a missing code and identifier still count as lines and give an
        // empty string, the connection text and another empty string.
        const QStringList lines = dialog->errorField()->text().split('\n');
        ASSERT_GE(lines.size(), 3);
        const QStringList last = lines.mid(lines.size() - 3);
        EXPECT_TRUE(dialog->errorField()->text().startsWith("Pri potrjevanju računa z FURS-om"));
        if (f.refusal) {
            // Compares the dialog with what the simulator recorded for this refusal, its last
            // entry, because the identifier is not known in advance.
            const QJsonArray fiscal = sim->admin("/admin/fiscal", false)["fiscal"].toArray();
            ASSERT_FALSE(fiscal.isEmpty());
            const QJsonObject refused = fiscal.last().toObject();
            EXPECT_EQ(last, (QStringList{refused["error_code"].toString(),
                                         refused["error_msg"].toString(),
                                         refused["error_uuid"].toString()}));
            EXPECT_EQ(last[0], "S003");
            EXPECT_FALSE(last[2].isEmpty());
            shot("options_documents_confirm_refused");
        } else {
            EXPECT_EQ(last,
                      (QStringList{"", "Pri povezovanju na strežnik je prišlo do napake", ""}));
        }
        EXPECT_TRUE(dialog->backButton()->isVisible());
        EXPECT_EQ(dialog->backButton()->label(), "Back");
        // A failed attempt must leave the invoice as it was, without a mark and without an
        // identifier, so that it can be sent again.
        EXPECT_EQ(headOf().value("furs_confirmed").toInt(), 0);
        EXPECT_TRUE(headOf().value("furs_eor").toString().isEmpty());
        tap(dialog->backButton());
        settle(600);
        EXPECT_EQ(dialog->currentSlide(), "invoice_info");
        EXPECT_EQ(dialog->documentField()->text(), "Invoice PP1-BLAG1-21");
        // Otherwise a fault left over from this round could hit the next one or the final attempt
        // after the loop.
        sim->admin("/admin/faults/clear");
    }
    // The same button on the same slide now succeeds, as no fault is set any more.
    tap(dialog->okButton());
    ASSERT_TRUE(pump([&] { return !dialog->_dialogOpened(); }, 30000));
    EXPECT_EQ(headOf().value("furs_confirmed").toInt(), 1);
    EXPECT_EQ(headOf().value("furs_delay").toInt(), 1);
    // Exactly one event: the two failed attempts left none behind.
    EXPECT_EQ(dbRows(QString("SELECT COUNT(*) n FROM invoices_events WHERE invoice_id=%1 AND "
                             "event_type='confirm_delay'")
                         .arg(id))
                  .value(0)
                  .toMap()
                  .value("n")
                  .toInt(),
              1);
    // Waits for background work started by the confirmation, so that it does not run on into the
    // teardown.
    pump([] { return !Sync::_syncInProgress() && !ZelvikAPI::_isInProgress(); }, 20000);
}

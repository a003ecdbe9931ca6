/*
 * Prints invoices, orders, delivery orders and a report through the print service to a printer
 * sink running as a separate process. The tests compare the events a handler sends with the text
 * the sink wrote and, for invoices, with the rows in invoices_events. SetUp starts the sink,
 * points the LAN printing settings at its port and stores small templates; TearDown lets the jobs
 * and connections end before the database goes. The sink numbers the jobs it receives from 1 in
 * each test and a refused one takes no number, so job(n) depends on which earlier prints got
 * through.
 */
#include "DocumentsFixture.h"

#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "documents/DeliveryOrderHandler.h"
#include "documents/OrderHandler.h"
#include "documents/ReportHandler.h"
#include "peripherals/Printing/Printing.h"

#include "support/FakeClockScope.h"
#include "support/PeerProcess.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Small templates of the three kinds, 42 columns wide.
const QString kInvoiceTemplate = QStringLiteral(
    "<text cols=\"42\" align=\"center\">RACUN {%invoice_number%}</text><new_line></new_line>\n"
    "<art_row><text cols=\"30\">{%art_title%}</text><text cols=\"3\">{%art_vat_char%}</text>"
    "<text cols=\"9\" align=\"right\">{%art_total_price%}</text><new_line></new_line></art_row>\n"
    "<vat_row><text cols=\"42\">{%vat_char%} {%vat_row_percents%} {%vat_row_novat_total%} "
    "{%vat_row_vat_total%}</text><new_line></new_line></vat_row>\n"
    "<text cols=\"42\">SKUPAJ {%art_total%}</text><new_line></new_line>\n"
    "<fiscal_data><text cols=\"42\">ZOI {%zoi%}</text><new_line></new_line></fiscal_data>\n");
const QString kOrderTemplate = QStringLiteral(
    "<text cols=\"42\">NAROCILO {%order_number%} {%position_title%}</text><new_line></new_line>\n"
    "<art_row><text cols=\"30\">{%art_title%}</text><text cols=\"12\" align=\"right\">"
    "{%art_quantity%}</text><new_line></new_line></art_row>\n"
    "<text cols=\"42\">KOSOV {%units_total%}</text><new_line></new_line>\n");
const QString kDeliveryTemplate = QStringLiteral(
    "<text cols=\"42\">DOBAVNICA {%order_number%}</text><new_line></new_line>\n"
    "<partner><text cols=\"42\">{%partner_code%} {%partner_title%}</text><new_line></new_line>"
    "</partner>\n"
    "<art_row><text cols=\"30\">{%art_title%}</text><text cols=\"12\" align=\"right\">"
    "{%art_total_price%}</text><new_line></new_line></art_row>\n");

// Recorders listen to this whole list even where a test expects one or two types. Comparing
// types() with the full expected list then also shows that no other event was sent.
const QStringList kAllEvents = {
    "invoicePrinted", "invoicePrintError", "eventSaved",    "eventSaveError",
    "orderPrinted",   "orderPrintError",   "reportPrinted", "reportPrintError",
    "complete",       "reportError",       "orderSaved",    "orderReady",
};

// Documents printed through the print service onto the printer sink.
class DocumentPrintTest : public DocumentsFixture
{
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        LangPack::_loadLangPack(QStringLiteral("si"));
        // OrderHandler is used through static calls, so what it holds outlasts a single test. Its
        // connection is closed here and again in TearDown to keep one test's database out of the
        // next.
        OrderHandler::closeConnection();
        m_sink = std::make_unique<PeerProcess>(
            QStringLiteral("printer-sink"), QStringList{QStringLiteral("--out"), m_sinkDir.path()});
        // The sink has to be running before its port is put into the settings below. With a failed
        // start there is nothing to print to, so the test ends here.
        ASSERT_TRUE(m_sink->start()) << m_sink->errorText().toStdString();
        Settings::_writeLocalSettings(SettingsKeys::printing_type, "LAN");
        Settings::_writeLocalSettings(SettingsKeys::printing_LAN_address, "127.0.0.1");
        Settings::_writeLocalSettings(SettingsKeys::printing_LAN_port, m_sink->port());
        Settings::_writeLocalSettings(SettingsKeys::printing_encoding, "utf-8");
        Settings::_writeLocalSettings("number_decimal_precision", "2");
        Settings::_writeLocalSettings("number_decimal_separator", ",");
        // Pads document numbers to four digits: order 8 prints as 0008.
        Settings::_writeLocalSettings("doc_num_length", "4");
        Settings::_writeLocalPrintTemplates(SettingsKeys::PrintTemplate::invoice, kInvoiceTemplate);
        Settings::_writeLocalPrintTemplates(SettingsKeys::PrintTemplate::order, kOrderTemplate);
        Settings::_writeLocalPrintTemplates(SettingsKeys::PrintTemplate::delivery_order,
                                            kDeliveryTemplate);
    }
    void TearDown() override
    {
        // The sink must outlive the last job, otherwise a job still under way would fail while the
        // test is being taken down.
        testloop::runUntil([] { return !Printing::busy(); });
        // Every delivered job's connection ends once the printer has closed its side; the
        // sockets are gone only after that.
        m_sink.reset();
        testloop::runUntil([&] {
            return m_printing.count("telnetDisconnected") >= m_printing.count("printComplete");
        });
        // Carries out the pending deleteLater() calls now. The loop is not run for them otherwise,
        // and the sockets would still exist while the fixture is taken apart.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OrderHandler::closeConnection();
        DocumentsFixture::TearDown();
    }

    // The decoded text of job n once the sink has written it, without its head lines.
    QString job(int n)
    {
        // For n = 1 this is "job 0001 ", blank included.
        const QString tag = QStringLiteral("job %1 ").arg(n, 4, 10, QLatin1Char('0'));
        // The file is opened after the sink has announced the job. A job that does not arrive in
        // time gives an empty text, as do an unreadable file and one without the separator line,
        // so checks that something is absent need a check that something is present beside them.
        if (!testloop::runUntil([&] { return m_sink->output().contains(tag); })) {
            return QString();
        }
        QFile f(m_sinkDir.file(QStringLiteral("job-%1.txt").arg(n, 4, 10, QLatin1Char('0'))));
        const QString text =
            f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        const qsizetype body = text.indexOf(QLatin1String("----\n"));
        // Skips the 5 characters of the separator, four dashes and the line break.
        return body < 0 ? QString() : text.mid(body + 5);
    }
    bool jobExists(int n) const
    {
        // Looks once and does not wait, unlike job(). To show that a job was not printed, let the
        // print service or the loop come to rest first.
        return QFile::exists(
            m_sinkDir.file(QStringLiteral("job-%1.bin").arg(n, 4, 10, QLatin1Char('0'))));
    }

    void setSinkMode(const QString& mode)
    {
        QFile f(m_sinkDir.file(QStringLiteral("mode")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(mode.toUtf8());
        // Closing writes out the buffered text; without it the sink might not see the new mode
        // while this function waits for it.
        f.close();
        // Waits for the sink to confirm the mode, so that the next print cannot reach it in the
        // old one. The search covers all output since the sink started, so an earlier confirmation
        // of the same mode would satisfy it; each test sets a given mode once.
        ASSERT_TRUE(testloop::runUntil(
            [&] { return m_sink->output().contains(QStringLiteral("mode ") + mode); }));
    }

    QStringList events(qint64 invoiceId)
    {
        QStringList out;
        for (const QVariant& r : rows("SELECT event_type, note, order_num FROM invoices_events "
                                      "WHERE invoice_id = :id ORDER BY order_num",
                                      {{"id", invoiceId}})) {
            const QVariantMap m = r.toMap();
            // Gives lines such as "3 print_copy za stranko". Trimming removes the blank left by an
            // absent note, which makes the second row "2 print".
            out << QString("%1 %2 %3")
                       .arg(m.value("order_num").toString(), m.value("event_type").toString(),
                            m.value("note").toString())
                       .trimmed();
        }
        return out;
    }

    // Time stands still: the print service's timers are the fake clock's, gone with the test.
    FakeClockScope m_clock;
    // Listens from the start of the test, because TearDown compares its two totals and a job
    // missed here would upset the comparison.
    EventRecorder m_printing{Printing::dispatcher(), {"printComplete", "telnetDisconnected"}};
    TempDataDir m_sinkDir;
    // Declared after the directory it writes to, so it is also destroyed before that directory is
    // removed.
    std::unique_ptr<PeerProcess> m_sink;
};

TEST_F(DocumentPrintTest, InvoiceAndCopiesWithTheirEvents)
{
    auto h = InvoiceHandler::create();
    h->_setData("new", sampleInvoice(2, false));
    ASSERT_TRUE(runOn(h, [&] { h->_invoiceSave(); }, {"invoiceSaved"}));
    const qint64 id = h->_getID();

    // Attached after the save, so that the list holds the events of printing alone.
    EventRecorder rec(h->dispatcher(), kAllEvents);
    h->_invoicePrint();
    ASSERT_TRUE(rec.waitFor({"invoicePrinted", "invoicePrintError", "eventSaveError"}, 10000));
    // The order matters: the print is reported as done after its row has been stored, so a
    // listener to "invoicePrinted" can count on the row.
    EXPECT_EQ(rec.types(), QStringList({"eventSaved", "invoicePrinted"}));
    const QString first = job(1);
    EXPECT_TRUE(first.contains("RACUN PP1-BLG1-15 ") && !first.contains("Kopija"))
        << first.toStdString();
    EXPECT_TRUE(first.contains("Kava 1")) << first.toStdString();
    EXPECT_TRUE(first.contains("SKUPAJ 3,66")) << first.toStdString();
    EXPECT_TRUE(first.contains("ZOI a7e5f55e1dbb48b799268e1a6d8618a3")) << first.toStdString();
    EXPECT_TRUE(first.contains("www.zelvik.example")) << "the service adds its footer";
    EXPECT_EQ(events(id), QStringList({"1 create", "2 print"}));

    rec.clear();
    h->_invoicePrintCopy("za stranko");
    ASSERT_TRUE(rec.waitFor({"invoicePrinted", "invoicePrintError", "eventSaveError"}, 10000));
    EXPECT_EQ(rec.types(), QStringList({"eventSaved", "invoicePrinted"}));
    // The original print does not count as a copy, so the first copy carries number 1.
    EXPECT_TRUE(job(2).contains(" RACUN PP1-BLG1-15 Kopija 1 ")) << job(2).toStdString();
    EXPECT_EQ(events(id), QStringList({"1 create", "2 print", "3 print_copy za stranko"}));

    // A copy that fails logs nothing and keeps its number for the retry.
    setSinkMode("refuse");
    rec.clear();
    h->_invoicePrintCopy("druga");
    ASSERT_TRUE(rec.waitFor({"invoicePrinted", "invoicePrintError"}, 20000));
    EXPECT_EQ(rec.types(), QStringList({"invoicePrintError"}));
    EXPECT_EQ(rec.events().first().params().value("type"), "LAN");
    // The number rises with a successful copy and not with the attempt. That is why the retry
    // below prints "Kopija 2" and stores row 4, with no gap in either sequence.
    EXPECT_EQ(h->copyCount(), 1);
    EXPECT_EQ(events(id).size(), 3);
    setSinkMode("normal");
    rec.clear();
    h->_invoicePrintCopy("druga");
    ASSERT_TRUE(rec.waitFor({"invoicePrinted", "invoicePrintError"}, 10000));
    EXPECT_EQ(rec.types(), QStringList({"eventSaved", "invoicePrinted"}));
    // The refused attempt left no job, so the retry is job 3.
    EXPECT_TRUE(job(3).contains(" RACUN PP1-BLG1-15 Kopija 2 ")) << job(3).toStdString();
    EXPECT_EQ(events(id).last(), "4 print_copy druga");

    // A copy from the documents screen: a loaded invoice goes on from its stored copies.
    auto loaded = InvoiceHandler::create();
    // This handler has printed nothing itself. The two print_copy rows stored so far are what make
    // its first copy number 3.
    ASSERT_TRUE(runOn(loaded, [&] { loaded->_setData(id); }, {"invoiceReady"}));
    EventRecorder copy(loaded->dispatcher(), kAllEvents);
    loaded->_invoicePrintCopy();
    ASSERT_TRUE(copy.waitFor({"invoicePrinted", "invoicePrintError"}, 10000));
    EXPECT_EQ(copy.types(), QStringList({"eventSaved", "invoicePrinted"}));
    EXPECT_TRUE(job(4).contains(" RACUN PP1-BLG1-15 Kopija 3 ")) << job(4).toStdString();
}

TEST_F(DocumentPrintTest, AnUnregisteredInvoiceOfFormatTwoPrintsTheFixedFiscalBlock)
{
    struct Case
    {
        int format;
        bool block;
    };
    int n = 0;
    // Both cases are unregistered and differ in doc_format alone: format 2 prints a ZOI line of 32
    // zeros, format 1 leaves the fiscal block out.
    for (const Case& c : {Case{2, true}, Case{1, false}}) {
        InvoiceData inv = sampleInvoice(1, false);
        inv.head.insert("furs", 0);
        inv.head.insert("doc_format", c.format);
        auto h = InvoiceHandler::create();
        h->_setData("new", inv);
        ASSERT_TRUE(runOn(h, [&] { h->_invoiceSave(); }, {"invoiceSaved"}));
        EventRecorder rec(h->dispatcher(), kAllEvents);
        h->_invoicePrint();
        ASSERT_TRUE(rec.waitFor({"invoicePrinted", "invoicePrintError", "eventSaveError"}, 10000));
        ASSERT_EQ(rec.types(), QStringList({"eventSaved", "invoicePrinted"}));
        const QString printed = job(++n);
        // Makes sure that there is a printed text before its parts are judged; an empty one would
        // satisfy the checks for absence.
        ASSERT_TRUE(printed.contains("SKUPAJ")) << printed.toStdString();
        EXPECT_EQ(printed.contains("ZOI " + QString(32, '0')), c.block)
            << "doc_format " << c.format << "\n"
            << printed.toStdString();
        EXPECT_FALSE(printed.contains("a7e5f55e"))
            << "an unregistered invoice shows no code of its own";
    }
}

TEST_F(DocumentPrintTest, NoPrinterAnswersWithinTheCallAndAMissingTemplatePrintsTheFooter)
{
    auto h = InvoiceHandler::create();
    h->_setData("new", sampleInvoice(1, false));
    ASSERT_TRUE(runOn(h, [&] { h->_invoiceSave(); }, {"invoiceSaved"}));

    Settings::_writeLocalSettings(SettingsKeys::printing_type, "noprinter");
    EventRecorder rec(h->dispatcher(), kAllEvents);
    h->_invoicePrintCopy();
    // Nothing runs the loop between the call and this check, so the error has to be sent before
    // _invoicePrintCopy() returns. A handler that posted it would fail here.
    ASSERT_EQ(rec.types(), QStringList({"invoicePrintError"}));
    EXPECT_EQ(rec.events().first().params(), QVariantMap({{"type", "noprinter"}}));
    EXPECT_EQ(h->copyCount(), 0);

    OrderHandler::_setData("new", OrderData{{{"doc_number", 1}}, {}});
    EventRecorder orders(OrderHandler::dispatcher(), kAllEvents);
    OrderHandler::_orderPrint();
    EXPECT_EQ(orders.types(), QStringList({"orderPrintError"}));

    Settings::_writeLocalSettings(SettingsKeys::printing_type, "LAN");
    Settings::_writeLocalPrintTemplates(SettingsKeys::PrintTemplate::invoice, "");
    rec.clear();
    h->_invoicePrint();
    ASSERT_TRUE(rec.waitFor({"invoicePrinted", "invoicePrintError"}, 10000));
    EXPECT_EQ(rec.types(), QStringList({"eventSaved", "invoicePrinted"}));
    // The footer is there without any invoice text, which shows that it is added by the print
    // service and does not come from the template.
    const QString text = job(1);
    EXPECT_FALSE(text.contains("RACUN")) << text.toStdString();
    EXPECT_TRUE(text.contains("www.zelvik.example")) << text.toStdString();

    // A print whose event cannot be stored ends with "eventSaveError".
    ASSERT_TRUE(sql("CREATE TRIGGER refuse_events BEFORE INSERT ON invoices_events "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    rec.clear();
    h->_invoicePrint();
    ASSERT_TRUE(rec.waitFor({"invoicePrinted", "invoicePrintError", "eventSaveError"}, 10000));
    // The trigger aborts the insert after the printer has done its work. The caller gets the
    // storing error in place of "invoicePrinted", although the paper is out, as the next check
    // shows.
    EXPECT_EQ(rec.types(), QStringList({"eventSaveError"}));
    EXPECT_FALSE(job(2).isEmpty());
    // The one row belongs to the print before the trigger was created.
    EXPECT_EQ(count("invoices_events", "event_type = 'print'"), 1);

    // Without a held record nothing is printed and nothing is sent.
    auto empty = InvoiceHandler::create();
    EventRecorder none(empty->dispatcher(), kAllEvents);
    empty->_invoicePrint();
    empty->_invoicePrintCopy("x");
    // An order has been held since the check without a printer, so it must be cleared before this
    // call can show what happens with none.
    OrderHandler::_clearData();
    OrderHandler::_orderPrint();
    auto delivery = DeliveryOrderHandler::create();
    EventRecorder noDelivery(delivery->dispatcher(), kAllEvents);
    delivery->_orderPrint();
    auto report = ReportHandler::create();
    EventRecorder noReport(report->dispatcher(), kAllEvents);
    report->_reportPrint();
    // Gives a late event or job the chance to appear before its absence is checked.
    testloop::runUntilIdle();
    EXPECT_TRUE(none.events().isEmpty());
    // The recorder still holds the one error from before, so an unchanged list means that the last
    // call sent nothing.
    EXPECT_EQ(orders.types(), QStringList({"orderPrintError"}));
    EXPECT_TRUE(noDelivery.events().isEmpty());
    EXPECT_TRUE(noReport.events().isEmpty());
    // Two invoice prints reached the sink in this test; a third job would have come from one of
    // the empty handlers.
    EXPECT_FALSE(jobExists(3));
}

TEST_F(DocumentPrintTest, OpenOrder)
{
    OrderData o;
    o.head = {{"id", "new"},
              {"doc_number", 8},
              {"doc_prefix", "2026"},
              {"pos_prefix", "BLG1"},
              {"position_title", "Miza 3"},
              {"datetime_start", "2026-03-14 18:00:00"}};
    o.content = {
        QVariantMap{{"title", "Pivo"}, {"quantity", 2}, {"vat", 0.22}, {"total_price", 5}},
        QVariantMap{{"title", "Sok"}, {"quantity", 1.5}, {"vat", 0.22}, {"total_price", 3}}};
    OrderHandler::_setData("new", o);
    EventRecorder rec(OrderHandler::dispatcher(), kAllEvents);
    OrderHandler::_orderSave();
    ASSERT_TRUE(rec.waitFor({"orderSaved"}));
    const qint64 id = OrderHandler::_getID();
    // The order is dropped and loaded again by its id, so the print works from the stored record
    // and not from the values set above.
    OrderHandler::_clearData();
    OrderHandler::_setData(id);
    ASSERT_TRUE(rec.waitFor({"orderReady"}));
    rec.clear();
    OrderHandler::_orderPrint();
    ASSERT_TRUE(rec.waitFor({"orderPrinted", "orderPrintError"}, 10000));
    EXPECT_EQ(rec.types(), QStringList({"orderPrinted"}));
    const QString text = job(1);
    // The number is put together as position prefix, padded number and document prefix.
    EXPECT_TRUE(text.contains("NAROCILO BLG1-0008-2026 Miza 3")) << text.toStdString();
    // The title fills 30 columns and the quantity is aligned to the right in the remaining 12. Its
    // decimal point becomes the comma from the settings, and no second decimal is added.
    EXPECT_TRUE(text.contains("Sok                                    1,5")) << text.toStdString();
    // Quantities 2 and 1.5 add up to 3.5.
    EXPECT_TRUE(text.contains("KOSOV 3,5x")) << text.toStdString();
    // Both listeners went with the first answer: a later job's outcome is not the order's.
    rec.clear();
    // A job given straight to the print service, without the order handler. If that handler were
    // still listening, it would take this outcome for its own.
    Printing::_printExec(QString(), {});
    // The first completion was the order's, the second is this job's.
    ASSERT_TRUE(testloop::runUntil([&] { return m_printing.count("printComplete") == 2; }));
    Settings::_writeLocalSettings(SettingsKeys::printing_type, "noprinter");
    // Repeats the check with a job that fails, so a leftover error listener would show as well.
    Printing::_printExec(QString(), {});
    testloop::runUntilIdle();
    EXPECT_TRUE(rec.events().isEmpty());
}

TEST_F(DocumentPrintTest, DeliveryOrderCopiesStopAtTheFirstFailure)
{
    DeliveryOrderData d;
    d.head = {{"id", "new"},
              {"doc_number", 5},
              {"doc_prefix", "2026"},
              {"pos_prefix", "BLG1"},
              {"partner_code", "P-9"},
              {"partner_title", "Kupec d.o.o."},
              {"order_datetime", "2026-03-14 11:00:00"}};
    d.content = {
        QVariantMap{{"title", "Vijak"}, {"quantity", 10}, {"vat", 0.22}, {"total_price", 12.2}}};
    auto h = DeliveryOrderHandler::create();
    h->_setData("new", d);
    EventRecorder rec(h->dispatcher(), kAllEvents);

    // Three copies in a row.
    h->_orderPrint(true, 3);
    ASSERT_TRUE(rec.waitFor({"orderPrinted", "orderPrintError"}, 15000));
    testloop::runUntilIdle();
    // Three copies are answered with a single event. The loop was run until idle first, so an
    // event sent for a later copy would be in the list.
    EXPECT_EQ(rec.types(), QStringList({"orderPrinted"}));
    for (int n = 1; n <= 3; ++n) {
        // The line break before the partner code shows that the partner block starts on a line of
        // its own.
        EXPECT_TRUE(job(n).contains("DOBAVNICA BLG1-0005-2026") &&
                    job(n).contains("\nP-9 Kupec d.o.o."))
            << n;
    }

    // The second copy of the next run meets a printer that refuses: no third copy.
    int completions = 0;
    // Its address serves as the listener's key, by which the listener is removed again below.
    int marker = 0;
    Printing::addEventListener("printComplete", &marker, [&](const CustomEvent&) {
        // Acting on a completion is the way to step in between two copies of one call. The counter
        // limits the switch to the first of them.
        if (++completions == 1) {
            // Once the sink holds the first copy whole, it stops taking connections.
            ASSERT_FALSE(job(4).isEmpty());
            setSinkMode("refuse");
        }
    });
    rec.clear();
    h->_orderPrint(true, 3);
    ASSERT_TRUE(rec.waitFor({"orderPrinted", "orderPrintError"}, 20000));
    // The listener refers to local variables of this test, so it must be gone before they are.
    Printing::removeAllListeners(&marker);
    testloop::runUntil([] { return !Printing::busy(); });
    testloop::runUntilIdle();
    EXPECT_EQ(rec.types(), QStringList({"orderPrintError"}));
    EXPECT_EQ(rec.events().first().params().value("type"), "LAN");
    // The copy in hand is the one that failed, so the handler stopped at 2 of 3.
    EXPECT_EQ(h->copyInHand(), 2);
    EXPECT_TRUE(job(4).contains("DOBAVNICA")) << m_sink->output().toStdString();
    // The first run gave jobs 1 to 3 and this one job 4. The refused copy left no file, and a
    // third copy is ruled out because the service is idle by now.
    EXPECT_FALSE(jobExists(5));

    // copies 0 and 1 both print exactly one copy.
    setSinkMode("normal");
    for (int copies : {0, 1}) {
        rec.clear();
        h->_orderPrint(true, copies);
        ASSERT_TRUE(rec.waitFor({"orderPrinted", "orderPrintError"}, 10000));
        EXPECT_EQ(rec.types(), QStringList({"orderPrinted"}));
    }
    // One job for each of the two calls makes 5 and 6; a count of 0 taken as nothing, or of 1 as
    // two, would shift this.
    EXPECT_TRUE(job(6).contains("DOBAVNICA"));
    EXPECT_FALSE(jobExists(7));
}

TEST_F(DocumentPrintTest, DailyReport)
{
    ASSERT_TRUE(sql("INSERT INTO payment_types (id, title, order_num) VALUES (1, 'Gotovina', 1)"));
    ASSERT_TRUE(sql("INSERT INTO invoices (id, invoice_datetime, employee_id, employee_title) "
                    "VALUES (1, '2026-03-14 10:00:00', 7, 'Ana Novak')"));
    ASSERT_TRUE(sql("INSERT INTO invoices_content (invoice_id, art_id, title, quantity, vat, "
                    "total_price) VALUES (1, 1, 'Kava', 2, 0.22, 12.2)"));
    ASSERT_TRUE(sql("INSERT INTO invoices_payments (invoice_id, payment_type, amount_total, "
                    "info_datetime) VALUES (1, 1, 12.2, '2026-03-14 10:00:00')"));
    Settings::_writeLocalSettings(SettingsKeys::device_title, "Blagajna 1");
    auto h = ReportHandler::create();
    // The flags switch on the summary and the VAT table, the two parts whose lines are checked
    // below.
    h->setEmployee({{"id", 7}, {"reports_summary", 1}, {"reports_vats", 1}});
    EventRecorder rec(h->dispatcher(), kAllEvents);
    h->_reportPrint(); // nothing computed yet: nothing happens
    h->_setData("2026-03-14");
    // The report is computed after _setData() returns, and printing has nothing to work on until
    // "complete" has come.
    ASSERT_TRUE(rec.waitFor({"complete", "reportError"}));
    rec.clear();
    h->_reportPrint();
    ASSERT_TRUE(rec.waitFor({"reportPrinted", "reportPrintError"}, 10000));
    EXPECT_EQ(rec.types(), QStringList({"reportPrinted"}));
    const QString text = job(1);
    // The invoice template is 42 columns wide, and so is the report.
    EXPECT_TRUE(text.contains("Blagajna: Blagajna 1\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\n" + QString(42, '-') + "\n")) << text.toStdString();
    // 8 characters of title, 24 blanks and an amount 10 wide fill the 42 columns.
    EXPECT_TRUE(text.contains("Gotovina" + QString(24, ' ') + "     12,20\n"))
        << text.toStdString();
    // The total of 12.20 includes 22% VAT: 12.20 / 1.22 = 10.00 net, which leaves 2.20 of tax. The
    // rate takes 6 columns and each amount 12, again 42 together.
    EXPECT_TRUE(text.contains("   22%       10,00        2,20       12,20\n"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("Zaposleni"));

    Settings::_writeLocalSettings(SettingsKeys::printing_type, "");
    rec.clear();
    h->_reportPrint();
    // Checked without waiting, so the report handler too has to answer within the call when there
    // is no printer.
    EXPECT_EQ(rec.types(), QStringList({"reportPrintError"}));
    EXPECT_EQ(rec.events().first().params().value("type"), "noprinter");
}

} // namespace

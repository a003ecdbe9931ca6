// Issuing an invoice of 20 lines and two payments as the checkout does it, local work only:
// the number (with its look at the stored numbers), the record with its protection code and QR
// value, the durable save, the raise of the sequence and the print job's bytes; beside a bare
// SQLite transaction of the same rows. Target: at most 5 ms an invoice and within 3 times the
// bare transaction. The issue and the number taken on their own run on a file without
// documents and on a year of them (YearOfDocuments.h, its numbers made this year's); the year
// states its ratio to the empty file. Target: within 1.5 times, a number at most 0.5 ms.
#include "BenchSupport.h"
#include "YearOfDocuments.h"

#include "DemoTemplates.h"

#include "checkout/DocumentNumbering.h"
#include "checkout/IssueRecords.h"
#include "checkout/ReceiptSource.h"
#include "core/SQLite.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "documents/InvoiceHandler.h"
#include "peripherals/Printing/Printing.h"
#include "peripherals/Printing/TemplateHelper.h"
#include "platform/Clock.h"

#include "support/EventLoop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

// A fixed sale of twenty lines without partner or discount. Line i is priced i before 22 % VAT and
// 1.22 * i with it, so the sale comes to 1.22 * 210 = 256.20.
class Receipt : public ReceiptSource
{
public:
    Receipt()
    {
        for (int i = 1; i <= 20; ++i) {
            m_lines.append(QVariantMap{{"id", i},
                                       {"code", QStringLiteral("A%1").arg(i)},
                                       {"title", "Kava z mlekom"},
                                       {"short_desc", ""},
                                       {"unit_id", 1},
                                       {"unit_mark", "kos"},
                                       {"unit_title", "kos"},
                                       {"quantity", 1},
                                       {"price_novat", 1.0 * i},
                                       {"vat_calc", 0.22},
                                       {"vat_nontaxable_id", 0},
                                       {"discount", 0},
                                       {"total_price", 1.22 * i},
                                       {"lot_number", ""}});
        }
    }
    QVariantList receiptLines() const override { return m_lines; }
    QVariantMap partnerData() const override { return {}; }
    void setPartner(const QVariantMap&) override {}
    double masterDiscount() const override { return 0; }
    double positionID() const override { return 0; }
    QString positionTitle() const override { return {}; }
    QString positionNote() const override { return {}; }
    QString orderID() const override { return QStringLiteral("new"); }
    QVariantMap transferHead() const override { return {}; }

private:
    QVariantList m_lines;
};

// The documents the file holds when the register starts.
enum class File { Empty, Year };

const char* fileName(File file)
{
    return file == File::Year ? "year" : "empty";
}

// The year of documents in `dir`, its numbers made the current year's, so that the number
// taken looks at all of them.
bool placeYear(const QString& dir)
{
    // QFile::copy does not overwrite, so this must run before anything has created data.db in the
    // directory.
    const QString path = dir + QStringLiteral("/data.db");
    if (!QFile::copy(yeardocs::yearFile(), path)) {
        return false;
    }
    // A connection of its own, closed on return and so before the repair opens the file.
    // synchronous=OFF belongs to this connection alone and is not stored, so the measured saves
    // keep their own setting. A failed step stops the chain and yields false.
    yeardocs::Raw raw(path);
    const QString year = QString::number(Clock::now().date().year());
    return raw.exec(QStringLiteral("PRAGMA synchronous=OFF")) &&
           raw.exec(QStringLiteral("UPDATE invoices SET doc_prefix = '%1'").arg(year)) &&
           raw.exec(QStringLiteral("UPDATE delivery_orders SET doc_prefix = '%1'").arg(year));
}

// The register's surroundings for one benchmark call: data directory, local settings, print
// template and a repaired data.db. ok stays false when the year can't be placed or the repair
// fails. It must be declared before the handlers that use it, so that they are destroyed first and
// the directory is removed last.
struct Database
{
    bench::DataDir dir{QStringLiteral("checkout")};
    bool ok = false;
    explicit Database(File file = File::Empty, bool fyReset = true)
    {
        qputenv("ZELVIK_SECRET_STORE", "file");
        Settings::_init();
        // BLG1, PP1 and format 2 are the values the generated invoices carry, so the year's
        // numbers belong to this register's own sequence. fyReset picks between the two numbering
        // rules.
        for (const auto& [k, v] :
             QList<std::pair<QString, QString>>{{SettingsKeys::bp_id, "1"},
                                                {SettingsKeys::bp_prefix, "PP1"},
                                                {SettingsKeys::doc_prefix, "BLG1"},
                                                {SettingsKeys::doc_format, "2"},
                                                {SettingsKeys::doc_fy_reset, fyReset ? "1" : "0"},
                                                {"company_vat_num", "SI12345678"},
                                                {"number_decimal_precision", "2"}}) {
            Settings::_writeLocalSettings(k, v);
        }
        Settings::_writeLocalPrintTemplates(QStringLiteral("invoice"), DemoTemplates::invoice());
        // The year's file has to be in place before the repair, which then upgrades it; with
        // File::Empty the repair lays out a new one.
        if (file == File::Year && !placeYear(dir.path())) {
            return;
        }
        ok = bench::repairTables(600000);
    }
};

// Inputs keeps a pointer to the receipt, so the receipt must outlive the result. The payments are
// 100 in cash and the rest by card, 256.20 - 100 = 156.20, which together cover the total exactly.
IssueRecords::Inputs inputs(const Receipt& receipt)
{
    IssueRecords::Inputs in;
    in.receipt = &receipt;
    double total = 0;
    for (const QVariant& l : receipt.receiptLines()) {
        total += l.toMap().value("total_price").toDouble();
    }
    PaymentEntry cash;
    cash.payment_id = 1;
    cash.payment_title = "Gotovina";
    cash.receive = cash.total = 100;
    PaymentEntry card;
    card.payment_id = 2;
    card.payment_title = "Plačilna kartica";
    card.receive = card.total = total - 100;
    card.doc_connect_value = "REF-1";
    card.doc_connect_full_data = QVariantMap{{"reference_id", "REF-1"}};
    in.payments = {cash, card};
    return in;
}

// The next invoice number, as the issue takes it ("numberTaken").
QVariantMap takeNumber(DocumentNumbering& numbering)
{
    // The map doubles as the done flag, being empty until numberTaken fills it, and its address is
    // the listener key. The listener is added before _take() so that the answer can't be missed,
    // and removed before the map goes out of scope. If the wait runs out, the map returned is
    // empty and its doc_number reads as 0.
    QVariantMap number;
    numbering.addEventListener("numberTaken", &number,
                               [&](const CustomEvent& e) { number = e.params(); });
    numbering._take(DocumentNumbering::Sequence::Invoices);
    testloop::runUntil([&] { return !number.isEmpty(); }, 10000);
    numbering.removeEventListener("numberTaken", &number);
    return number;
}

// Google Benchmark may call this several times with growing iteration counts; each call prepares a
// directory of its own, outside the timed loop, and the last call's median is the one kept. Within
// a call each pass stores one more invoice, so the empty file is empty only for the first pass.
void BM_CheckoutIssue(benchmark::State& state)
{
    const File file = static_cast<File>(state.range(0));
    Database database(file);
    if (!database.ok) {
        state.SkipWithError("the file could not be prepared");
        return;
    }
    const Receipt receipt;
    const IssueRecords::Inputs in = inputs(receipt);
    const QString markup = DemoTemplates::invoice() + Printing::footerMarkup();
    auto numbering = DocumentNumbering::create();
    auto handler = InvoiceHandler::create();
    qint64 bytes = 0;
    QList<double> samples;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const QVariantMap number = takeNumber(*numbering);
        const InvoiceData record = IssueRecords::invoice(in, number, "2026-03-14 09:30:00");
        handler->_setData("new", record);
        // Set by either outcome and still empty after a timeout, so the check below covers error
        // and timeout alike. A new string per pass keeps an earlier result from ending the wait at
        // once.
        QString got;
        handler->addEventListener("invoiceSaved", &got,
                                  [&](const CustomEvent& e) { got = e.type(); });
        handler->addEventListener("invoiceSaveError", &got,
                                  [&](const CustomEvent& e) { got = e.type(); });
        handler->_invoiceSave();
        testloop::runUntil([&] { return !got.isEmpty(); }, 10000);
        handler->removeAllListeners(&got);
        if (got != "invoiceSaved") {
            state.SkipWithError("save failed");
            break;
        }
        // Reached only after invoiceSaved, so the sequence is not raised for an invoice that was
        // not stored.
        DocumentNumbering::_raise(DocumentNumbering::Sequence::Invoices,
                                  number.value("doc_number").toLongLong());
        const QVariantMap data = handler->invoicePrintPrepareData(record);
        const QByteArray out = TemplateHelper::_parsePrintTemplate(markup, data, "cp852").bytes;
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
        samples << t.nsecsElapsed() / 1e6;
    }
    state.counters["invoices/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["median_ms"] = bench::median(samples);
    state.SetBytesProcessed(bytes);
    // Arg(0) runs before Arg(1), so the empty file's figure is there when the year asks for it:
    // 4.0 ms and 5.0 ms give a ratio of 1.25. The empty run is its own base and shows no ratio,
    // nor does a year run on its own.
    bench::keepFigure(state, QStringLiteral("issue/") + fileName(file), bench::median(samples),
                      QStringLiteral("issue/empty"), "ratio_to_empty");
}
// Real time, since work done on other threads and waits for the disk do not count in this thread's
// CPU time.
BENCHMARK(BM_CheckoutIssue)
    ->ArgName("year")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The parts of the issue on their own, to see where its time goes. The number under both
// rules: restarting with the year, and running on across years.
void BM_PartTakeNumber(benchmark::State& state)
{
    const File file = static_cast<File>(state.range(0));
    const bool fyReset = state.range(1) == 1;
    Database database(file, fyReset);
    if (!database.ok) {
        state.SkipWithError("the file could not be prepared");
        return;
    }
    auto numbering = DocumentNumbering::create();
    QList<double> samples;
    qint64 last = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        last = takeNumber(*numbering).value("doc_number").toLongLong();
        samples << t.nsecsElapsed() / 1e6;
    }
    state.counters["median_ms"] = bench::median(samples);
    state.counters["number"] = static_cast<double>(last);
    // The rule is part of both keys, so number/year/reset is set against number/empty/reset and
    // not against the other rule. That needs the empty file to run first for each rule, as the
    // Args order below has it.
    const QString rule = fyReset ? QStringLiteral("/reset") : QStringLiteral("/running");
    bench::keepFigure(state, QStringLiteral("number/") + fileName(file) + rule,
                      bench::median(samples), QStringLiteral("number/empty") + rule,
                      "ratio_to_empty");
}
BENCHMARK(BM_PartTakeNumber)
    ->ArgNames({"year", "fy_reset"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Nothing is saved here, but the Database still supplies the same settings and print template as
// in the whole issue.
void BM_PartRecordAndPrintBytes(benchmark::State& state)
{
    Database database;
    const Receipt receipt;
    const IssueRecords::Inputs in = inputs(receipt);
    const QString markup = DemoTemplates::invoice() + Printing::footerMarkup();
    auto handler = InvoiceHandler::create();
    const QVariantMap number{{"doc_number", 5},
                             {"doc_prefix", "2026"},
                             {"pos_prefix", "BLG1"},
                             {"business_premise_prefix", "PP1"}};
    for (auto _ : state) {
        const InvoiceData record = IssueRecords::invoice(in, number, "2026-03-14 09:30:00");
        const QVariantMap data = handler->invoicePrintPrepareData(record);
        const QByteArray out = TemplateHelper::_parsePrintTemplate(markup, data, "cp852").bytes;
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PartRecordAndPrintBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The yardstick for the issue: one head, twenty lines and two payments in a single transaction,
// with the record built once outside the loop.
void BM_BareTransaction(benchmark::State& state)
{
    Database database;
    const Receipt receipt;
    InvoiceData record = IssueRecords::invoice(inputs(receipt),
                                               {{"doc_number", 1},
                                                {"doc_prefix", "2026"},
                                                {"pos_prefix", "BLG1"},
                                                {"business_premise_prefix", "PP1"}},
                                               "2026-03-14 09:30:00");
    QVariantMap head = record.head;
    // Without its id each row gets a new one from the database on every pass; a fixed id would
    // clash with the row of the pass before.
    head.remove("id");
    QVariantList content;
    for (const QVariant& l : record.content) {
        QVariantMap m = l.toMap();
        m.remove("id");
        content.append(m);
    }
    QVariantList payments;
    for (const QVariant& p : record.payments) {
        QVariantMap m = p.toMap();
        m.remove("id");
        payments.append(m);
    }
    auto db = SQLite::create();
    for (auto _ : state) {
        EventRecorder rec(db->dispatcher(), {"sqlComplete", "sqlError"});
        // The result arrives as an event, so the work may outlast this call and the lambda holds
        // copies. It returns false at the first failed insert, which leaves the remaining rows
        // unwritten.
        db->_sqlTransaction([head, content, payments](SQLiteBatch& batch) {
            if (!batch.insert("invoices", {head})) {
                return false;
            }
            // Read before the next insert, which would replace it; lines and payments need the
            // head's id.
            const qint64 id = batch.lastInsertId();
            QVariantList lines = content;
            for (QVariant& l : lines) {
                QVariantMap m = l.toMap();
                m.insert("invoice_id", id);
                l = m;
            }
            QVariantList pays = payments;
            for (QVariant& p : pays) {
                QVariantMap m = p.toMap();
                m.insert("invoice_id", id);
                p = m;
            }
            return batch.insert("invoices_content", lines) &&
                   batch.insert("invoices_payments", pays);
        });
        const auto e = rec.waitFor({"sqlComplete", "sqlError"}, 10000);
        if (!e || e->type() != "sqlComplete") {
            state.SkipWithError("transaction failed");
            break;
        }
    }
    state.counters["transactions/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareTransaction)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Creates the QApplication before the first benchmark runs, which yearFile() relies on for the
    // cache path.
    return bench::widgetMain(argc, argv);
}

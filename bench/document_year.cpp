// A year of documents (110,000 invoices of 20 lines and 2 card and cash payments each, their
// events and terminal rows, two delivery orders, a shift and a deposit a day): loading one
// invoice, the first page of the documents list, each step of one day's report and the report
// handler's whole run, against the same on a file without documents and on a file holding only
// that day.
//
// The year (YearOfDocuments.h) is copied for each run and brought up to date by the start-up
// repair (the time that takes is reported too).
#include "BenchSupport.h"
#include "YearOfDocuments.h"

#include "core/DatabaseSchema.h"
#include "core/SQLite.h"
#include "core/Settings.h"
#include "documents/InvoiceHandler.h"
#include "documents/ReportHandler.h"
#include "platform/AppPaths.h"

#include "support/EventLoop.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace yeardocs;

// The report's day and the documents list's 30-day window, both inside the year.
const QString kReportDay = QStringLiteral("2025-07-15");
// Both ends count in the list's window, unlike the report's. It covers 31 days of December, in the
// year file 302 * 31 = 9,362 invoices and 62 delivery orders.
const QString kListFirst = QStringLiteral("2025-12-01 00:00:00");
const QString kListLast = QStringLiteral("2025-12-31 23:59:59");

bool repairIn(const QString& dir)
{
    // Leaves the data directory pointing at dir after the call; each benchmark therefore sets its
    // own again before it opens the database.
    AppPaths::setDataDir(dir);
    return bench::repairTables(600000);
}

// The three data directories the benchmarks switch between, prepared once and removed with this
// object. They sit next to the cached year, so its copy stays on the same disk. ok is false when
// the copy or one of the repairs failed.
struct Files
{
    QTemporaryDir empty{cacheDir() + QStringLiteral("/run-XXXXXX")};
    QTemporaryDir day{cacheDir() + QStringLiteral("/run-XXXXXX")};
    QTemporaryDir year{cacheDir() + QStringLiteral("/run-XXXXXX")};
    double repairSeconds = 0;
    bool ok = false;

    Files()
    {
        // Fetched first, so that generating the year on a first run is not counted in
        // repairSeconds.
        const QString source = yearFile();
        // No documents at all: only the catalogue and payment types.
        generate(empty.filePath("data.db"), kFirstDay, 0, 0);
        // One day at the year's own rate, 302 invoices and two delivery orders, so the report has
        // as much to add up here as in the year file.
        generate(day.filePath("data.db"), QDate::fromString(kReportDay, Qt::ISODate), 1,
                 kInvoices / kDays + 1);
        // A copy, because the repair changes the file and the cached one has to stay as generated
        // for the next run.
        ok = QFile::copy(source, year.filePath("data.db")) && repairIn(empty.path()) &&
             repairIn(day.path());
        QElapsedTimer t;
        t.start();
        ok = ok && repairIn(year.path());
        repairSeconds = t.elapsed() / 1000.0;
    }
};

// Points at the Files object in main, set before the benchmarks run and valid until main returns.
Files* g_files = nullptr;

QString dirOf(const std::string& which)
{
    return which == "empty" ? g_files->empty.path()
           : which == "day" ? g_files->day.path()
                            : g_files->year.path();
}

std::optional<QVariantList> query(SQLite& db, const QString& sql, const QVariantMap& values)
{
    // Stays without a value on sqlError or when the wait runs out; an empty list means the
    // statement worked and found nothing. The difference matters on the empty file, where no rows
    // is a proper result.
    std::optional<QVariantList> rows;
    bool done = false;
    int key = 0;
    db.addEventListener(QStringLiteral("sqlComplete"), &key, [&](const CustomEvent& e) {
        rows = e.params().value(QStringLiteral("data")).toList();
        done = true;
    });
    db.addEventListener(QStringLiteral("sqlError"), &key, [&](const CustomEvent&) { done = true; });
    db._sqlQuery(sql, values);
    testloop::runUntil([&] { return done; }, 600000);
    db.removeAllListeners(&key);
    return rows;
}

// The daily report's steps as statements over the window [:start, :end), delivery orders on,
// shifts and deposits on, all documents.
const QList<std::pair<const char*, QString>> kReportSteps = {
    {"1_summary",
     "SELECT pt.title AS title, pt.order_num AS order_num, "
     "COALESCE((SELECT SUM(p.amount_total) FROM invoices_payments p WHERE p.payment_type = "
     "pt.id AND p.info_datetime >= :start AND p.info_datetime < :end), 0) AS total_price "
     "FROM payment_types pt UNION ALL SELECT 'Postopna dobava', 999, "
     "COALESCE(SUM(c.total_price), 0) FROM delivery_orders d JOIN delivery_orders_content c "
     "ON c.delivery_order_id = d.id WHERE d.order_datetime >= :start AND d.order_datetime < "
     ":end ORDER BY order_num"},
    {"2_start_cash",
     "SELECT COALESCE(SUM(amount_start), 0) AS total FROM shifts WHERE datetime_start >= "
     ":start AND datetime_start < :end AND datetime_end = '0000-00-00 00:00:00'"},
    {"3_deposits",
     "SELECT COALESCE(SUM(amount), 0) AS total FROM deposits WHERE deposit_datetime >= :start "
     "AND deposit_datetime < :end"},
    {"4_vat",
     "SELECT c.vat AS perc, SUM(c.total_price) AS value FROM invoices i JOIN invoices_content "
     "c ON c.invoice_id = i.id WHERE i.invoice_datetime >= :start AND i.invoice_datetime < "
     ":end GROUP BY CAST(c.vat AS TEXT) ORDER BY CAST(c.vat AS REAL)"},
    {"5_employees",
     "SELECT em_id, MAX(title) AS title, SUM(total_price) AS total_price FROM ("
     "SELECT i.employee_id AS em_id, i.employee_title AS title, COALESCE((SELECT "
     "SUM(c.total_price) FROM invoices_content c WHERE c.invoice_id = i.id), 0) AS "
     "total_price FROM invoices i WHERE i.invoice_datetime >= :start AND i.invoice_datetime < "
     ":end UNION ALL SELECT d.employee_id, d.employee_title, COALESCE((SELECT "
     "SUM(c.total_price) FROM delivery_orders_content c WHERE c.delivery_order_id = d.id), 0) "
     "FROM delivery_orders d WHERE d.order_datetime >= :start AND d.order_datetime < :end) "
     "GROUP BY em_id ORDER BY title"},
    {"6_articles",
     "SELECT art_id, MAX(title) AS title, SUM(quantity) AS total_quantity FROM ("
     "SELECT c.art_id AS art_id, c.title AS title, c.quantity AS quantity FROM invoices i JOIN "
     "invoices_content c ON c.invoice_id = i.id JOIN articles a ON a.id = c.art_id WHERE "
     "i.invoice_datetime >= :start AND i.invoice_datetime < :end AND a.type = 1 UNION ALL "
     "SELECT c.art_id, c.title, c.quantity FROM delivery_orders d JOIN delivery_orders_content "
     "c ON c.delivery_order_id = d.id JOIN articles a ON a.id = c.art_id WHERE "
     "d.order_datetime >= :start AND d.order_datetime < :end AND a.type = 1) "
     "GROUP BY art_id ORDER BY total_quantity DESC, title ASC"},
    {"7_services",
     "SELECT art_id, MAX(title) AS title, SUM(quantity) AS total_quantity FROM ("
     "SELECT c.art_id AS art_id, c.title AS title, c.quantity AS quantity FROM invoices i JOIN "
     "invoices_content c ON c.invoice_id = i.id JOIN articles a ON a.id = c.art_id WHERE "
     "i.invoice_datetime >= :start AND i.invoice_datetime < :end AND a.type = 2 UNION ALL "
     "SELECT c.art_id, c.title, c.quantity FROM delivery_orders d JOIN delivery_orders_content "
     "c ON c.delivery_order_id = d.id JOIN articles a ON a.id = c.art_id WHERE "
     "d.order_datetime >= :start AND d.order_datetime < :end AND a.type = 2) "
     "GROUP BY art_id ORDER BY total_quantity DESC, title ASC"},
};

// The documents list: every invoice with the sum of its lines, and every delivery order with
// the sum of its lines, newest first, the first 50. Each sum is taken per listed document, so
// that the statement stops after the 50th instead of summing the whole window first.
QString documentsPage(bool window)
{
    // Each half of the UNION ALL needs its own WHERE, since ORDER BY and LIMIT act on the joined
    // result. Without a window the text has no :first or :last, and the caller passes no values.
    const QString inv = window ? QStringLiteral(" WHERE i.invoice_datetime >= :first AND "
                                                "i.invoice_datetime <= :last")
                               : QString();
    const QString del = window ? QStringLiteral(" WHERE d.order_datetime >= :first AND "
                                                "d.order_datetime <= :last")
                               : QString();
    // Both halves must give the same twelve columns in the same order; the names come from the
    // first. Delivery orders fill what they lack with 0 or an empty text. A document without lines
    // gets NULL as its total.
    return QStringLiteral(
               "SELECT i.id AS id, 'invoice' AS type, i.doc_format AS doc_format, i.doc_number "
               "AS doc_number, i.doc_prefix AS doc_prefix, i.business_premise_prefix AS "
               "business_premise_prefix, i.pos_prefix AS pos_prefix, i.invoice_datetime AS "
               "doc_datetime, i.voided_full AS voided_full, i.furs AS furs, i.furs_confirmed AS "
               "furs_confirmed, (SELECT SUM(c.total_price) FROM invoices_content c WHERE "
               "c.invoice_id = i.id) AS total_price FROM invoices i") +
           inv +
           QStringLiteral(
               " UNION ALL SELECT d.id, 'delivery_order', 0, d.doc_number, d.doc_prefix, '', "
               "d.pos_prefix, d.order_datetime, 0, 0, 0, (SELECT SUM(c.total_price) FROM "
               "delivery_orders_content c WHERE c.delivery_order_id = d.id) FROM "
               "delivery_orders d") +
           del + QStringLiteral(" ORDER BY doc_datetime DESC, doc_number DESC LIMIT 50");
}

// Measures one statement on one of the files. The directory is set first so that the database
// handle made next belongs to that file, and the one handle serves all passes, so making it is not
// part of the loop.
void runQuery(benchmark::State& state, const std::string& which, const QString& sql,
              const QVariantMap& values)
{
    AppPaths::setDataDir(dirOf(which));
    auto db = SQLite::create();
    qint64 rows = 0;
    for (auto _ : state) {
        const std::optional<QVariantList> result = query(*db, sql, values);
        if (!result) {
            state.SkipWithError("statement failed");
            break;
        }
        rows = result->size();
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_InvoiceLoad(benchmark::State& state, const std::string& which)
{
    AppPaths::setDataDir(dirOf(which));
    // Slightly fewer than the files hold: 110,000 of 110,230 in the year, 301 of 302 in the day,
    // so a picked id between 1 and count exists.
    const int count = which == "year" ? kInvoices : kInvoices / kDays;
    // A fixed seed gives the same run of ids on each call, so repeated runs load the same
    // invoices.
    QRandomGenerator random(7);
    auto h = InvoiceHandler::create();
    for (auto _ : state) {
        const qint64 id = 1 + random.bounded(count);
        QString got;
        h->addEventListener("invoiceReady", &got, [&](const CustomEvent& e) { got = e.type(); });
        h->addEventListener("invoiceLoadError", &got,
                            [&](const CustomEvent& e) { got = e.type(); });
        h->_setData(id);
        testloop::runUntil([&] { return !got.isEmpty(); }, 60000);
        h->removeAllListeners(&got);
        // The content is looked at only after invoiceReady and must have all 20 lines, so a load
        // that brings the head alone does not pass.
        if (got != QLatin1String("invoiceReady") || h->_getData()->content.size() != kLines) {
            state.SkipWithError("load failed");
            break;
        }
    }
    state.counters["loads/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The whole daily report of the day as the report screen asks for it.
void BM_DailyReport(benchmark::State& state, const std::string& which)
{
    // The handler is made once per call, after the directory is set; each pass then starts a new
    // report with _setData() and waits for one of two end events.
    AppPaths::setDataDir(dirOf(which));
    auto report = ReportHandler::create();
    for (auto _ : state) {
        QString got;
        report->addEventListener("complete", &got, [&](const CustomEvent& e) { got = e.type(); });
        report->addEventListener("reportError", &got,
                                 [&](const CustomEvent& e) { got = e.type(); });
        report->_setData(kReportDay);
        testloop::runUntil([&] { return !got.isEmpty(); }, 600000);
        report->removeAllListeners(&got);
        if (got != QLatin1String("complete")) {
            state.SkipWithError("report failed");
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Both variables are set before the QApplication, which picks its platform plugin as it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ZELVIK_SECRET_STORE", "file");
    QApplication app(argc, argv);
    // Comes before Files, so that a call such as --help ends before the files are prepared.
    benchmark::Initialize(&argc, argv);
    Files files;
    if (!files.ok) {
        std::fprintf(stderr, "could not prepare the files\n");
        return 1;
    }
    g_files = &files;
    std::fprintf(stderr, "start-up repair of the year: %.2f s\n", files.repairSeconds);
    Settings::_init();

    // The window is half open, from 2025-07-15 00:00:00 up to but not including 2025-07-16
    // 00:00:00, so the last second of the day counts and the next midnight does not.
    const QVariantMap day = {
        {"start", kReportDay + " 00:00:00"},
        {"end", QDate::fromString(kReportDay, Qt::ISODate).addDays(1).toString(Qt::ISODate) +
                    " 00:00:00"}};
    const QVariantMap list = {{"first", kListFirst}, {"last", kListLast}};
    // The empty file is left out, as there is no invoice in it to load.
    for (const std::string which : {"day", "year"}) {
        benchmark::RegisterBenchmark(("BM_InvoiceLoad/" + which).c_str(), BM_InvoiceLoad, which)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    // A day's file fills the first page too when the window is off.
    benchmark::RegisterBenchmark(
        "BM_DocumentsPage/no_window/day",
        [](benchmark::State& s) { runQuery(s, "day", documentsPage(false), {}); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // The day's file is not in the windowed set: its documents are of July and the window is
    // December, so it would answer like the empty one.
    for (const std::string which : {"empty", "year"}) {
        // The lambdas run later, in RunSpecifiedBenchmarks(), so they hold copies; a reference to
        // the loop's variable would dangle by then.
        benchmark::RegisterBenchmark(
            ("BM_DocumentsPage/30_days/" + which).c_str(),
            [which, list](benchmark::State& s) { runQuery(s, which, documentsPage(true), list); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(
            ("BM_DocumentsPage/no_window/" + which).c_str(),
            [which](benchmark::State& s) { runQuery(s, which, documentsPage(false), {}); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    for (const std::string which : {"empty", "day", "year"}) {
        benchmark::RegisterBenchmark(("BM_DailyReport/" + which).c_str(), BM_DailyReport, which)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    // Seven statements on three files make 21 benchmarks, all with the day's :start and :end. The
    // generated shifts are all closed, so 2_start_cash adds up to 0. The init capture sql = sql is
    // there because C++17 does not let a lambda capture a structured binding directly.
    for (const auto& [name, sql] : kReportSteps) {
        for (const std::string which : {"empty", "day", "year"}) {
            benchmark::RegisterBenchmark(
                ("BM_ReportStep/" + std::string(name) + "/" + which).c_str(),
                [which, sql = sql, day](benchmark::State& s) { runQuery(s, which, sql, day); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Cleared while the folders still exist. On return files is destroyed before app, in reverse
    // order of declaration, and takes the three directories with it.
    AppPaths::setDataDir(QString());
    return 0;
}

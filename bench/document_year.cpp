// A year of documents (110,000 invoices of 20 lines and 2 card and cash payments each, their
// events and terminal rows, two delivery orders, a shift and a deposit a day): loading one
// invoice, the first page of the documents list, each step of one day's report and the report
// handler's whole run, against the same on a file without documents and on a file holding only
// that day.
//
// The year is generated once with direct inserts and kept in the build folder
// (bench/bench-cache/); each run copies it and lets the start-up repair bring it up to date,
// as a register would after an update (the time that takes is reported too).
#include "BenchSupport.h"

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
#include <sqlite3.h>

#include <cstdio>

namespace {

constexpr int kInvoices = 110000;
constexpr int kLines = 20;
const QDate kFirstDay(2025, 1, 1);
constexpr int kDays = 365;
// The report's day and the documents list's 30-day window, both inside the year.
const QString kReportDay = QStringLiteral("2025-07-15");
const QString kListFirst = QStringLiteral("2025-12-01 00:00:00");
const QString kListLast = QStringLiteral("2025-12-31 23:59:59");

class Raw
{
public:
    explicit Raw(const QString& path) { sqlite3_open(path.toUtf8(), &m_db); }
    ~Raw()
    {
        for (sqlite3_stmt* s : m_statements) {
            sqlite3_finalize(s);
        }
        sqlite3_close(m_db);
    }
    bool exec(const QString& sql)
    {
        char* err = nullptr;
        const bool ok = sqlite3_exec(m_db, sql.toUtf8(), nullptr, nullptr, &err) == SQLITE_OK;
        if (!ok) {
            std::fprintf(stderr, "generate: %s: %s\n", qPrintable(sql.left(80)), err);
        }
        sqlite3_free(err);
        return ok;
    }
    // An insert with one positional value per column.
    sqlite3_stmt* insert(const QString& table, const QStringList& columns)
    {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            marks << QStringLiteral("?");
        }
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(m_db,
                           QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, columns.join(','), marks.join(','))
                               .toUtf8(),
                           -1, &s, nullptr);
        m_statements << s;
        return s;
    }
    static void row(sqlite3_stmt* s, const QVariantList& values)
    {
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& v = values[i];
            if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
                sqlite3_bind_int64(s, i + 1, v.toLongLong());
            } else if (v.typeId() == QMetaType::Double) {
                sqlite3_bind_double(s, i + 1, v.toDouble());
            } else {
                const QByteArray text = v.toString().toUtf8();
                sqlite3_bind_text(s, i + 1, text.constData(), static_cast<int>(text.size()),
                                  SQLITE_TRANSIENT);
            }
        }
        sqlite3_step(s);
        sqlite3_reset(s);
    }

private:
    sqlite3* m_db = nullptr;
    QList<sqlite3_stmt*> m_statements;
};

QString stamp(const QDate& day, int secondOfDay)
{
    return day.toString(QStringLiteral("yyyy-MM-dd ")) +
           QTime(0, 0).addSecs(secondOfDay).toString(QStringLiteral("HH:mm:ss"));
}

// The tables as an earlier version wrote them (no indexes), the catalogue, and the
// documents of the days from `firstDay` for `days` days, `perDay` invoices a day.
void generate(const QString& path, const QDate& firstDay, int days, int perDay)
{
    QFile::remove(path);
    Raw raw(path);
    raw.exec("PRAGMA journal_mode=OFF");
    raw.exec("PRAGMA synchronous=OFF");
    for (const TableSchema& entry : DatabaseSchema::_tables()) {
        raw.exec(entry.query);
    }
    raw.exec("BEGIN");
    raw.exec("INSERT INTO payment_types (id, title, order_num) VALUES (1, 'Gotovina', 1), "
             "(2, 'Kartica', 2), (3, 'Mobilno', 3), (4, 'Na račun', 4)");
    raw.exec("INSERT INTO employees (id, name, surname) VALUES (1, 'Ana', 'Novak'), "
             "(2, 'Marko', 'Kovač'), (3, 'Špela', 'Žagar')");
    sqlite3_stmt* article = raw.insert("articles", {"id", "code", "title", "type", "price"});
    for (int a = 1; a <= 300; ++a) {
        Raw::row(article, {a, QString("A%1").arg(a), QString("Artikel %1").arg(a), a <= 200 ? 1 : 2,
                           1.0 + a % 20});
    }
    sqlite3_stmt* invoice = raw.insert(
        "invoices",
        {"doc_format", "doc_number", "doc_prefix", "pos_prefix", "business_premise_prefix",
         "company_title", "partner_title", "invoice_datetime", "employee_id", "employee_title",
         "furs", "furs_zoi", "furs_eor", "furs_confirmed", "synced", "synced_remote_id"});
    sqlite3_stmt* line =
        raw.insert("invoices_content", {"invoice_id", "art_id", "code", "title", "unit_mark",
                                        "quantity", "price", "vat", "total_price", "order_num"});
    sqlite3_stmt* payment =
        raw.insert("invoices_payments", {"invoice_id", "payment_type", "payment_type_title",
                                         "payment_type_doc_connect_value", "amount_total",
                                         "info_datetime", "info_employee_id", "order_num"});
    sqlite3_stmt* event =
        raw.insert("invoices_events", {"invoice_id", "event_type", "event_datetime", "order_num",
                                       "employee_id", "synced"});
    sqlite3_stmt* transaction =
        raw.insert("payment_transactions", {"type", "reference_id", "price_total", "status",
                                            "transaction_datetime", "synced"});
    sqlite3_stmt* terminal =
        raw.insert("payment_transactions_bankart", {"payment_trans_id", "reference_id",
                                                    "trans_amount", "card_number", "auth_code"});
    sqlite3_stmt* delivery = raw.insert(
        "delivery_orders", {"doc_number", "doc_prefix", "pos_prefix", "partner_title",
                            "order_datetime", "employee_id", "employee_title", "synced"});
    sqlite3_stmt* deliveryLine =
        raw.insert("delivery_orders_content", {"delivery_order_id", "art_id", "title", "quantity",
                                               "price", "total_price", "order_num"});
    sqlite3_stmt* deposit =
        raw.insert("deposits", {"employee_id", "deposit_datetime", "amount", "synced"});
    sqlite3_stmt* shift = raw.insert(
        "shifts", {"employee_id", "datetime_start", "datetime_end", "amount_start", "synced"});

    qint64 invoiceId = 0;
    qint64 deliveryId = 0;
    qint64 transactionId = 0;
    int number = 0;
    const QStringList names = {"Ana Novak", "Marko Kovač", "Špela Žagar"};
    for (int d = 0; d < days; ++d) {
        const QDate day = firstDay.addDays(d);
        Raw::row(shift, {1, stamp(day, 7 * 3600), stamp(day, 21 * 3600), 100.0, 1});
        Raw::row(deposit, {1, stamp(day, 12 * 3600), 50.0, 1});
        for (int k = 0; k < perDay; ++k) {
            ++invoiceId;
            ++number;
            const QString when = stamp(day, 8 * 3600 + k * (12 * 3600 / perDay));
            const int employee = 1 + k % 3;
            const bool unconfirmed = invoiceId % 1000 == 0;
            Raw::row(invoice, {2, number, QString::number(day.year()), "BLG1", "PP1",
                               "Zelvik d.o.o.", k % 5 == 0 ? "Gostilna Pri Janezu" : "", when,
                               employee, names[employee - 1], 1, "e443398f2822c61c1cc2fa37d23981f6",
                               unconfirmed ? "" : "5b6c1a4e-2f7d-4c2e-9e1a-000000000000",
                               unconfirmed ? 0 : 1, 1, invoiceId + 5000});
            double total = 0;
            for (int l = 1; l <= kLines; ++l) {
                const int art = 1 + (k * 7 + l * 13) % 300;
                const double price = 1.0 + art % 20;
                const double quantity = 1 + l % 3;
                total += price * quantity;
                Raw::row(line, {invoiceId, art, QString("A%1").arg(art),
                                QString("Artikel %1").arg(art), "kos", quantity, price,
                                art % 4 == 0 ? 0.095 : 0.22, price * quantity, l});
            }
            const QString reference = QString("T%1").arg(invoiceId);
            Raw::row(payment, {invoiceId, 1, "Gotovina", "", 10.0, when, employee, 1});
            Raw::row(payment,
                     {invoiceId, 2, "Kartica", reference, total - 10.0, when, employee, 2});
            Raw::row(event, {invoiceId, "create", when, 1, employee, 1});
            Raw::row(event, {invoiceId, "print", when, 2, employee, 1});
            ++transactionId;
            Raw::row(transaction, {"bankart_terminal", reference, total - 10.0, 1, when, 1});
            Raw::row(terminal,
                     {transactionId, reference, total - 10.0, "************1234", "123456"});
        }
        for (int o = 0; o < 2; ++o) {
            ++deliveryId;
            Raw::row(delivery,
                     {static_cast<int>(deliveryId), QString::number(day.year()), "BLG1",
                      "Podjetje d.o.o.", stamp(day, 10 * 3600 + o * 3600), 2, names[1], 1});
            for (int l = 1; l <= 5; ++l) {
                Raw::row(deliveryLine,
                         {deliveryId, 200 + l * 10, QString("Artikel %1").arg(l), 2, 3.5, 7.0, l});
            }
        }
    }
    raw.exec("COMMIT");
}

QString cacheDir()
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-cache");
    QDir().mkpath(dir);
    return dir;
}

// The cached year (generated on the first run).
QString yearFile()
{
    const QString path = cacheDir() + QStringLiteral("/year-110000-v1.db");
    if (!QFile::exists(path)) {
        QElapsedTimer t;
        t.start();
        const QString partial = path + QStringLiteral(".part");
        generate(partial, kFirstDay, kDays, kInvoices / kDays + 1);
        QFile::rename(partial, path);
        std::fprintf(stderr, "generated the year in %.1f s\n", t.elapsed() / 1000.0);
    }
    return path;
}

bool repairIn(const QString& dir)
{
    AppPaths::setDataDir(dir);
    return bench::repairTables(600000);
}

struct Files
{
    QTemporaryDir empty{cacheDir() + QStringLiteral("/run-XXXXXX")};
    QTemporaryDir day{cacheDir() + QStringLiteral("/run-XXXXXX")};
    QTemporaryDir year{cacheDir() + QStringLiteral("/run-XXXXXX")};
    double repairSeconds = 0;
    bool ok = false;

    Files()
    {
        const QString source = yearFile();
        // No documents at all: only the catalogue and payment types.
        generate(empty.filePath("data.db"), kFirstDay, 0, 0);
        generate(day.filePath("data.db"), QDate::fromString(kReportDay, Qt::ISODate), 1,
                 kInvoices / kDays + 1);
        ok = QFile::copy(source, year.filePath("data.db")) && repairIn(empty.path()) &&
             repairIn(day.path());
        QElapsedTimer t;
        t.start();
        ok = ok && repairIn(year.path());
        repairSeconds = t.elapsed() / 1000.0;
    }
};

Files* g_files = nullptr;

QString dirOf(const std::string& which)
{
    return which == "empty" ? g_files->empty.path()
           : which == "day" ? g_files->day.path()
                            : g_files->year.path();
}

std::optional<QVariantList> query(SQLite& db, const QString& sql, const QVariantMap& values)
{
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
    const QString inv = window ? QStringLiteral(" WHERE i.invoice_datetime >= :first AND "
                                                "i.invoice_datetime <= :last")
                               : QString();
    const QString del = window ? QStringLiteral(" WHERE d.order_datetime >= :first AND "
                                                "d.order_datetime <= :last")
                               : QString();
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
    const int count = which == "year" ? kInvoices : kInvoices / kDays;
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ZELVIK_SECRET_STORE", "file");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Files files;
    if (!files.ok) {
        std::fprintf(stderr, "could not prepare the files\n");
        return 1;
    }
    g_files = &files;
    std::fprintf(stderr, "start-up repair of the year: %.2f s\n", files.repairSeconds);
    Settings::_init();

    const QVariantMap day = {
        {"start", kReportDay + " 00:00:00"},
        {"end", QDate::fromString(kReportDay, Qt::ISODate).addDays(1).toString(Qt::ISODate) +
                    " 00:00:00"}};
    const QVariantMap list = {{"first", kListFirst}, {"last", kListLast}};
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
    for (const std::string which : {"empty", "year"}) {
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
    AppPaths::setDataDir(QString());
    return 0;
}

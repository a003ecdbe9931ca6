// The daily report of a busy day (2,000 invoices of 5 lines and 1-2 payments) in a data.db
// that holds a year of about 110,000 invoices: from _setData to "complete", and building the
// printout's markup and values. The year is generated once with direct inserts in one
// transaction and kept in the build folder, keyed by the schema it was made with.
#include "BenchSupport.h"

#include "core/DatabaseSchema.h"
#include "core/SQLite.h"
#include "core/Settings.h"
#include "documents/ReportHandler.h"
#include "documents/ReportPrintout.h"
#include "platform/AppPaths.h"

#include "support/EventLoop.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

namespace {

// Compared as text with dates formatted yyyy-MM-dd, so it must keep that form and lie in 2026.
// Otherwise no day of the generated year gets the busy count.
const QString kBusyDay = QStringLiteral("2026-06-15");
constexpr int kBusyDayInvoices = 2000;
// Spread over the other 364 days, which with the busy day makes 110,000 invoices.
constexpr int kOtherInvoices = 108000;
constexpr int kArticles = 300;

// The built-in schema with its indexes: a year made under another schema is made again.
QByteArray schemaDigest()
{
    QByteArray text;
    for (const TableSchema& t : DatabaseSchema::_tables()) {
        text += t.query.toUtf8() + t.indexes.join(QLatin1Char(';')).toUtf8();
    }
    // Twelve hex digits keep the folder name short. Any change to a table's statement, to an index
    // or to their order gives another name and so another folder.
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex().left(12);
}

// One prepared INSERT, called like a function with a value for each placeholder. Preparing once
// and resetting after each row saves parsing the SQL again for several hundred thousand rows.
// Errors don't stop the generation: they set a flag shared by all inserters, which is checked once
// before the commit.
class Inserter
{
public:
    Inserter(sqlite3* db, const char* sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr) != SQLITE_OK) {
            fail();
        }
    }
    // A static inside a static function, so one flag serves each instance. It is never cleared:
    // one failed row rejects the whole year.
    static bool& failed()
    {
        static bool any = false;
        return any;
    }
    ~Inserter() { sqlite3_finalize(m_st); }
    // Returns the new row's id, which the caller uses to link lines and payments to their invoice.
    template <class... Values> qint64 operator()(const Values&... values)
    {
        // SQLite numbers placeholders from 1, and the comma fold binds from left to right, so the
        // values must come in the order of the columns in the statement.
        int i = 1;
        (bind(i++, values), ...);
        if (sqlite3_step(m_st) != SQLITE_DONE) {
            fail();
        }
        sqlite3_reset(m_st);
        return sqlite3_last_insert_rowid(m_db);
    }

private:
    void fail()
    {
        // Only the first error is printed. Later ones are often just its consequences and would
        // bury it.
        if (!failed()) {
            qWarning("generating the year failed: %s", sqlite3_errmsg(m_db));
        }
        failed() = true;
    }
    // The overload decides the stored type: an amount must be passed as 10.0, not 10, to be bound
    // as a floating-point number.
    void bind(int i, int v) { sqlite3_bind_int64(m_st, i, v); }
    void bind(int i, qint64 v) { sqlite3_bind_int64(m_st, i, v); }
    void bind(int i, double v) { sqlite3_bind_double(m_st, i, v); }
    void bind(int i, const QString& v)
    {
        const QByteArray u = v.toUtf8();
        // The UTF-8 buffer dies at the end of this method, before the statement is stepped, so
        // SQLite is told to make its own copy.
        sqlite3_bind_text(m_st, i, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
    }
    sqlite3* m_db;
    sqlite3_stmt* m_st = nullptr;
};

// Fills the tables of an existing data.db with a year of documents and returns true only if each
// row went in and the commit and the analysis succeeded.
bool generateYear(const QString& file)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8(), &db);
    sqlite3_busy_timeout(db, 10000);
    // Takes the write lock at once, waiting up to ten seconds for another connection, instead of
    // failing later in the middle of the inserts.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        qWarning("generating the year failed: %s", sqlite3_errmsg(db));
        sqlite3_close(db);
        return false;
    }
    // A fixed seed gives the same year each time it is generated. Adding, removing or reordering a
    // draw changes the data after it, and so what is being measured.
    QRandomGenerator rng(2026);
    Inserter paymentType(db, "INSERT INTO payment_types (id, title, order_num) VALUES (?, ?, ?)");
    const QStringList types = {"Gotovina", "Kartica", "Mobilno", "Bon"};
    for (int i = 0; i < types.size(); ++i) {
        paymentType(i + 1, types[i], i + 1);
    }
    Inserter article(db, "INSERT INTO articles (id, title, type) VALUES (?, ?, ?)");
    for (int i = 1; i <= kArticles; ++i) {
        // Articles 1 to 200 get type 1 and the last hundred type 2, so the day holds both kinds.
        article(i, QStringLiteral("Artikel %1").arg(i), i <= 200 ? 1 : 2);
    }
    Inserter head(db, "INSERT INTO invoices (doc_number, doc_prefix, invoice_datetime, "
                      "employee_id, employee_title) VALUES (?, '2026', ?, ?, ?)");
    Inserter line(db, "INSERT INTO invoices_content (invoice_id, art_id, title, quantity, price, "
                      "vat, total_price, order_num) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    Inserter pay(db, "INSERT INTO invoices_payments (invoice_id, payment_type, amount_total, "
                     "info_datetime, info_employee_id, order_num) VALUES (?, ?, ?, ?, ?, ?)");
    Inserter delivery(db, "INSERT INTO delivery_orders (doc_number, order_datetime, employee_id, "
                          "employee_title) VALUES (?, ?, ?, ?)");
    Inserter deliveryLine(db, "INSERT INTO delivery_orders_content (delivery_order_id, art_id, "
                              "title, quantity, vat, total_price, order_num) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?)");
    Inserter deposit(db, "INSERT INTO deposits (employee_id, deposit_datetime, amount) "
                         "VALUES (?, ?, ?)");
    const double rates[] = {0.22, 0.095, 0.0};
    const QDate first(2026, 1, 1);
    int number = 0;
    for (int day = 0; day < 365; ++day) {
        const QDate date = first.addDays(day);
        const QString dateText = date.toString("yyyy-MM-dd");
        // 108,000 over 364 days is 296 each with 256 left over, so 256 days get 297. The busy day
        // has index 165 and would have been one of them. The last day, index 364, wraps to 0 and
        // takes that extra invoice, which keeps the sum exact.
        const int count = dateText == kBusyDay
                              ? kBusyDayInvoices
                              : kOtherInvoices / 364 + (day % 364 < kOtherInvoices % 364 ? 1 : 0);
        for (int n = 0; n < count; ++n) {
            // Spreads the day's invoices evenly from 07:00 over fourteen hours. Of 2,000, number
            // 1000 falls at 14:00:00 and the last, 1999, at 20:59:34.
            const int second =
                7 * 3600 + static_cast<int>(static_cast<qint64>(n) * 14 * 3600 / count);
            const QString when = dateText + QTime(0, 0).addSecs(second).toString(" hh:mm:ss");
            const int employee = 1 + static_cast<int>(rng.bounded(6));
            const qint64 id =
                head(++number, when, employee, QStringLiteral("Zaposleni %1").arg(employee));
            double total = 0;
            for (int l = 1; l <= 5; ++l) {
                const int art = 1 + static_cast<int>(rng.bounded(kArticles));
                const double rate = rates[rng.bounded(3)];
                const double qty = 1 + rng.bounded(3);
                // Between 0.50 and 20.49 with VAT. The line stores the price without it but the
                // total with it: two pieces at 12.20 and 22 % are stored as price 10.00 and total
                // 24.40.
                const double price = 0.5 + rng.bounded(2000) / 100.0;
                const double lineTotal = qty * price;
                total += lineTotal;
                line(id, art, QStringLiteral("Artikel %1").arg(art), qty, price / (1 + rate), rate,
                     lineTotal, l);
            }
            // About half the invoices are paid at once by one of the four payment types. The rest
            // are split between types 1 and 2 so that the parts add up to the total: 35.40 becomes
            // 10.00 and 25.40.
            if (rng.bounded(2) == 0) {
                pay(id, 1 + static_cast<int>(rng.bounded(4)), total, when, employee, 1);
            } else {
                pay(id, 1, 10.0, when, employee, 1);
                pay(id, 2, total - 10.0, when, employee, 2);
            }
        }
        for (int n = 0; n < 10; ++n) {
            const QString when = dateText + QStringLiteral(" 12:%1:00").arg(n, 2, 10, QChar('0'));
            // Ten numbers a day without overlap: day 0 takes 1 to 10, day 1 takes 11 to 20.
            const qint64 id = delivery(day * 10 + n + 1, when, 1, QStringLiteral("Zaposleni 1"));
            for (int l = 1; l <= 3; ++l) {
                const int art = 1 + static_cast<int>(rng.bounded(kArticles));
                deliveryLine(id, art, QStringLiteral("Artikel %1").arg(art), 2.0, 0.22, 12.2, l);
            }
        }
        for (int n = 0; n < 3; ++n) {
            deposit(1 + n, dateText + QStringLiteral(" 16:0%1:00").arg(n), 50.0 + n);
        }
    }
    // Evaluated left to right: a failed insert prevents the commit, and the statistics for the
    // query planner are gathered only over committed rows.
    const bool ok = !Inserter::failed() &&
                    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK &&
                    sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The year's data.db in the build folder, made on first use.
struct Year
{
    Year()
    {
        qputenv("ZELVIK_SECRET_STORE", "file");
        const QString dir = QStringLiteral(ZELVIK_BINARY_DIR "/bench-data/report-year-") +
                            QString::fromLatin1(schemaDigest());
        // An empty marker file, created only after everything else succeeded. A run that is
        // interrupted or fails leaves none, so the next one deletes the folder and starts over.
        const QString ready = QDir(dir).filePath("ready");
        if (!QFile::exists(ready)) {
            QDir(dir).removeRecursively();
            QDir().mkpath(dir);
            AppPaths::setDataDir(dir);
            if (bench::repairTables(60000) && generateYear(QDir(dir).filePath("data.db"))) {
                QFile(ready).open(QIODevice::WriteOnly);
            }
        }
        // Set here as well because the branch above is skipped when the year already exists.
        AppPaths::setDataDir(dir);
        Settings::_init();
        Settings::_writeLocalSettings("delivery_orders", "1");
        Settings::_writeLocalSettings("cash_deposit", "1");
        Settings::_writeLocalSettings("number_decimal_precision", "2");
        Settings::_writeLocalSettings("number_decimal_separator", ",");
        Settings::_writeLocalSettings("number_thousand_separator", ".");
        Settings::_writeLocalSettings("device_title", "Blagajna 1");
    }
    ~Year() { AppPaths::setDataDir(QString()); }
};

Year& year()
{
    // Constructed on the first call and shared by both benchmarks, so a run filtered to neither of
    // them doesn't generate the year.
    static Year y;
    return y;
}

// Listens before starting the report, so an event sent from within _setData is caught too. After
// sixty seconds without either event it returns false.
bool runReport(ReportHandler& h, const QString& date)
{
    QString got;
    h.addEventListener("complete", &got, [&](const CustomEvent& e) { got = e.type(); });
    h.addEventListener("reportError", &got, [&](const CustomEvent& e) { got = e.type(); });
    h._setData(date);
    testloop::runUntil([&] { return !got.isEmpty(); }, 60000);
    h.removeAllListeners(&got);
    return got == "complete";
}

void BM_ReportBusyDay(benchmark::State& state)
{
    year();
    auto h = ReportHandler::create();
    // The argument switches reports_self_traffic_only for employee 1. The generator gives that
    // employee roughly a sixth of the invoices.
    h->setEmployee({{"id", 1}, {"reports_self_traffic_only", static_cast<int>(state.range(0))}});
    for (auto _ : state) {
        if (!runReport(*h, kBusyDay)) {
            state.SkipWithError("report failed");
            break;
        }
    }
    const ReportData& r = *h->_getData();
    state.counters["articles"] = static_cast<double>(r.articles.size());
    state.counters["services"] = static_cast<double>(r.services.size());
}
BENCHMARK(BM_ReportBusyDay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReportPrintout(benchmark::State& state)
{
    year();
    auto h = ReportHandler::create();
    if (!runReport(*h, kBusyDay)) {
        state.SkipWithError("report failed");
        return;
    }
    // Each section is switched on, so the longest form of the printout is measured.
    const ReportPrintout::Flags all{true, true, true, true, true};
    for (auto _ : state) {
        // The report itself was run once before the loop. Only turning its data into values and
        // then markup is timed, in this order because the markup takes the values as input.
        const QVariantMap data = ReportPrintout::printData(*h->_getData(), kBusyDay);
        const QString markup = ReportPrintout::markup(*h->_getData(), data, all, 48);
        benchmark::DoNotOptimize(markup.size());
    }
}
BENCHMARK(BM_ReportPrintout)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::widgetMain(argc, argv);
}

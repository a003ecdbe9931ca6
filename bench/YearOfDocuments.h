/*
 * Builds a SQLite file of made-up sales documents through the C API and keeps it for later runs.
 * yearFile() hands out the cached path and calls generate() only when the file is absent;
 * generate() creates the tables, prepares one insert per table on a Raw and feeds rows to it day
 * by day inside one transaction. Values come from counters and modulo steps, with no randomness,
 * so equal arguments give equal documents. Callers copy the cached file before changing it, and a
 * QCoreApplication must exist first because the cache folder is found from the program's own path.
 */
#pragma once

// A year of documents for the benchmarks that measure what grows with the data: 110,000
// invoices of 20 lines and 2 card and cash payments each, their events and terminal rows, two
// delivery orders, a shift and a deposit a day, all under the device prefix BLG1 and the
// premise prefix PP1. Generated once with direct inserts into the tables as an earlier version
// wrote them (no indexes) and kept in the build folder (bench/bench-cache/), so that each run
// copies it and lets the start-up repair bring it up to date, as a register would after an
// update.

#include "core/DatabaseSchema.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTime>
#include <QVariantList>

#include <sqlite3.h>

#include <cstdio>

namespace yeardocs {

// The size asked for, not the exact one: yearFile() rounds up to whole days, 110000 / 365 = 301
// and one more, so the file gets 302 a day and 302 * 365 = 110,230 invoices.
inline constexpr int kInvoices = 110000;
inline constexpr int kLines = 20;
inline const QDate kFirstDay(2025, 1, 1);
inline constexpr int kDays = 365;

class Raw
{
public:
    explicit Raw(const QString& path) { sqlite3_open(path.toUtf8(), &m_db); }
    ~Raw()
    {
        // Statements go first: sqlite3_close refuses with SQLITE_BUSY while one is still prepared,
        // and the file would stay open.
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
        // The variant's type picks the storage: Int and LongLong go in as integers, Double as a
        // real and the rest as text, so an empty string is stored as '' and not as NULL. SQLite
        // counts parameters from 1, hence i + 1.
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& v = values[i];
            if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
                sqlite3_bind_int64(s, i + 1, v.toLongLong());
            } else if (v.typeId() == QMetaType::Double) {
                sqlite3_bind_double(s, i + 1, v.toDouble());
            } else {
                const QByteArray text = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, since text is gone by the time the
                // statement is stepped.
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

// secondOfDay counts from midnight and must stay below 86400, as QTime wraps round without moving
// the date; 7 * 3600 gives 07:00:00. The fixed width lets stamps be compared as text in SQL.
inline QString stamp(const QDate& day, int secondOfDay)
{
    return day.toString(QStringLiteral("yyyy-MM-dd ")) +
           QTime(0, 0).addSecs(secondOfDay).toString(QStringLiteral("HH:mm:ss"));
}

// The tables as an earlier version wrote them (no indexes), the catalogue, and the
// documents of the days from `firstDay` for `days` days, `perDay` invoices a day.
inline void generate(const QString& path, const QDate& firstDay, int days, int perDay)
{
    // Leftovers of an interrupted run go first, so that the tables start empty and their ids at 1.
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
    // Articles 1 to 200 are type 1 and 201 to 300 type 2, the split the report statements filter
    // on. The price rule is the same as the one for the invoice lines below: article 14 costs 1 +
    // 14 = 15.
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

    // Parent ids are counted here, not read back, so the child rows match only while each table
    // numbers its rows 1, 2, 3 in insert order.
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
            // Spreads the invoices from 08:00 on: at 302 a day the step is 43200 / 302 = 143
            // seconds and the last falls at 19:57:23. The integer step becomes 0 above 43200 a
            // day, which would put them all at 08:00.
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
                // For k = 0 and l = 1 this is article 14: price 15, quantity 2, line total 30, vat
                // 0.22.
                const int art = 1 + (k * 7 + l * 13) % 300;
                const double price = 1.0 + art % 20;
                const double quantity = 1 + l % 3;
                total += price * quantity;
                Raw::row(line, {invoiceId, art, QString("A%1").arg(art),
                                QString("Artikel %1").arg(art), "kos", quantity, price,
                                art % 4 == 0 ? 0.095 : 0.22, price * quantity, l});
            }
            const QString reference = QString("T%1").arg(invoiceId);
            // Twenty lines at 1.0 or more keep the total at 20 or above, so the card part, the
            // total less 10 in cash, stays positive.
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
            // Articles 210, 220, 230, 240 and 250, all of type 2, so delivery lines count in the
            // report's services step and not in its articles step.
            for (int l = 1; l <= 5; ++l) {
                Raw::row(deliveryLine,
                         {deliveryId, 200 + l * 10, QString("Artikel %1").arg(l), 2, 3.5, 7.0, l});
            }
        }
    }
    raw.exec("COMMIT");
}

inline QString cacheDir()
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-cache");
    QDir().mkpath(dir);
    return dir;
}

// The cached year (generated on the first run).
inline QString yearFile()
{
    // Only the file's existence is checked: after a change to generate() or the constants the old
    // data stays in use until this name changes or the file is deleted.
    const QString path = cacheDir() + QStringLiteral("/year-110000-v1.db");
    if (!QFile::exists(path)) {
        QElapsedTimer t;
        t.start();
        // Written under another name and renamed at the end, so a run stopped half-way does not
        // leave a file that passes for the year.
        const QString partial = path + QStringLiteral(".part");
        generate(partial, kFirstDay, kDays, kInvoices / kDays + 1);
        QFile::rename(partial, path);
        std::fprintf(stderr, "generated the year in %.1f s\n", t.elapsed() / 1000.0);
    }
    return path;
}

} // namespace yeardocs

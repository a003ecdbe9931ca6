/*
 * Checks the database's indexes from two sides: what the file contains and what SQLite's planner
 * does with it. Each test works in its own temporary data directory, runs the repair through the
 * asynchronous SQLite class and waits for its closing event, then looks at the same file through a
 * raw connection. The expected list is compared as sorted "table(columns)" texts, so index names
 * and creation order do not matter. The last test asks for query plans of typical statements,
 * which ties each lookup to an index that serves it.
 */
#include "core/DatabaseSchema.h"
#include "core/SQLite.h"
#include "support/RawSqlite.h"

#include "support/EventLoop.h"
#include "support/TempDataDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QRegularExpression>

// The indexes of the register's own lookups: made at a first start, added to an older file by
// the repair, made again with a refilled table, and used by the lookups they are there for.

namespace {

// "table(columns)" of every index the register keeps, as the file must list them.
const QStringList kIndexes = {
    "partners(synced)",
    "partners(sync_key)",
    "articles(bar_code)",
    "categories_links(cat_id,order_num)",
    "shifts(synced)",
    "shifts(datetime_start)",
    "deposits(synced)",
    "deposits(deposit_datetime)",
    "invoices(invoice_datetime,doc_number)",
    "invoices(pos_prefix,business_premise_prefix,doc_prefix,doc_number)",
    "invoices(pos_prefix,business_premise_prefix,doc_number)",
    "invoices(synced)",
    "invoices(furs_confirmed)",
    "invoices_content(invoice_id)",
    "invoices_payments(invoice_id)",
    "invoices_payments(info_datetime)",
    "invoices_payments(payment_type,info_datetime)",
    "invoices_void_references(invoice_id)",
    "invoices_events(invoice_id)",
    "invoices_events(synced)",
    "orders(active)",
    "orders(pos_prefix,doc_prefix,doc_number)",
    "orders(pos_prefix,doc_number)",
    "orders_content(order_id)",
    "delivery_orders(order_datetime,doc_number)",
    "delivery_orders(pos_prefix,doc_prefix,doc_number)",
    "delivery_orders(pos_prefix,doc_number)",
    "delivery_orders(synced)",
    "delivery_orders_content(delivery_order_id)",
    "payment_transactions(reference_id)",
    "payment_transactions(synced)",
    "payment_transactions_bankart(payment_trans_id)",
    "payment_transactions_bankart_log(synced)",
    "payment_transactions_moneta(payment_trans_id)",
};

// Turns an asynchronous database call into a blocking one and returns the type of the event that
// ended it. On a timeout the result is an empty string, which equals no event name, so the
// caller's comparison fails.
QString run(const std::shared_ptr<SQLite>& db, const std::function<void()>& call,
            const QStringList& finals)
{
    // The recorder has to exist before the call is made; an event sent while the call is still
    // running would otherwise be missed.
    EventRecorder rec(db->dispatcher(), finals);
    call();
    // Waits at most 30 seconds for whichever of the final events comes first.
    const auto e = rec.waitFor(finals, 30000);
    return e ? e->type() : QString();
}

// Uses a database object of its own for each run, much as a new start of the register would, and
// gives back the event name so that the caller can assert on it.
QString repair()
{
    auto db = SQLite::create();
    return run(db, [&] { db->_repairTables(); }, {"sqlRepairComplete", "sqlRepairError"});
}

// Rebuilds the "table(columns)" form from the file's own catalogue. The columns are ordered by
// seqno because their order decides which lookups an index can serve: (order_num,cat_id) would not
// equal (cat_id,order_num). Indexes named sqlite_... are left out, as SQLite makes those itself
// for unique and primary keys.
QStringList fileIndexes(RawSqlite& raw)
{
    QStringList out =
        raw.texts("SELECT m.tbl_name || '(' || (SELECT group_concat(name, ',') FROM "
                  "(SELECT name FROM pragma_index_info(m.name) ORDER BY seqno)) || ')' "
                  "FROM sqlite_master AS m WHERE m.type = 'index' AND m.name NOT LIKE 'sqlite_%'");
    out.sort();
    return out;
}

// Returns the planner's steps for a statement without running it. If the statement does not
// compile, the check records the error, the handle stays null, the loop is skipped and the list
// comes back empty, which the caller must treat as a failure.
QStringList plan(RawSqlite& raw, const QString& sql)
{
    QStringList steps;
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(
        sqlite3_prepare_v2(raw.handle(), ("EXPLAIN QUERY PLAN " + sql).toUtf8(), -1, &s, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(raw.handle());
    while (s && sqlite3_step(s) == SQLITE_ROW) {
        // Column 3 of EXPLAIN QUERY PLAN is the readable detail, such as "SEARCH invoices USING
        // ...". The text is copied at once because SQLite's pointer is valid only until the next
        // step.
        steps << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 3)));
    }
    // Finalizing a null statement is harmless in SQLite, so the failed case needs no branch.
    sqlite3_finalize(s);
    return steps;
}

// Takes the list by value, so the constant kIndexes can be passed and stays as it is.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

TEST(Indexes, AFirstStartMakesTheIndexOfEveryLookupAndTheSchemaListsThem)
{
    // The directory comes first, since neither repair() nor RawSqlite is given a path. Declared
    // first, it is also destroyed last, after the raw connection.
    TempDataDir dir;
    ASSERT_EQ(repair(), "sqlRepairComplete");
    RawSqlite raw;
    // Comparing the complete lists catches an index too many or one made twice, not just a missing
    // one.
    EXPECT_EQ(fileIndexes(raw), sorted(kIndexes));

    // Each table's index statements are the ones a refill runs after re-creating it.
    QStringList listed;
    for (const TableSchema& entry : DatabaseSchema::_tables()) {
        for (const QString& statement : entry.indexes) {
            // The space and bracket after the name matter: " ON invoices (" cannot match a
            // statement that belongs to invoices_content, so an index filed under the wrong table
            // is found.
            EXPECT_TRUE(statement.contains(" ON " + entry.table + " (")) << statement.toStdString();
            EXPECT_FALSE(DatabaseSchema::indexName(statement).isEmpty());
            listed << statement;
        }
    }
    // The file already matched kIndexes, so an equal count shows that the schema's statements and
    // the file's indexes do not drift apart in number.
    EXPECT_EQ(listed.size(), kIndexes.size());
}

TEST(Indexes, TheRepairAddsTheMissingOnesToAnOlderFileAndKeepsItsRows)
{
    TempDataDir dir;
    {
        // The inner block ends this connection before the repair opens the file.
        RawSqlite f;
        // An earlier version: every table, no index; one index of a name the register uses
        // already there on other columns, which is left as it is.
        for (const TableSchema& entry : DatabaseSchema::_tables()) {
            // Only the CREATE TABLE statement of each schema entry is run; the entry's index
            // statements are left out on purpose, to give the repair something to add.
            f.execOrFail(entry.query);
        }
        f.execOrFail("INSERT INTO invoices (id, doc_number, invoice_datetime) VALUES "
                     "(1, 1, '2026-03-01 08:00:00'), (2, 2, '2026-03-01 09:00:00')");
        f.execOrFail(
            "INSERT INTO invoices_content (invoice_id, title) VALUES (1, 'Kava'), (2, 'Čaj')");
        // This name is taken on the column code instead of bar_code. It shows that the repair goes
        // by an index's name and does not compare its columns.
        f.execOrFail("CREATE INDEX idx_articles_bar_code ON articles (code)");
    }
    ASSERT_EQ(repair(), "sqlRepairComplete");
    RawSqlite f;
    QStringList expected = kIndexes;
    // The pattern is anchored at both ends and its brackets are escaped, so this single entry is
    // replaced and the rest of the list stays as the repair should have made it.
    expected.replaceInStrings(QRegularExpression("^articles\\(bar_code\\)$"), "articles(code)");
    EXPECT_EQ(fileIndexes(f), sorted(expected));
    // The join needs the rows of both tables and their link, so it would show a table that was
    // emptied or rebuilt wrongly. The title with a non-ASCII letter checks that the text survived
    // too.
    EXPECT_EQ(f.texts("SELECT i.doc_number || ':' || c.title FROM invoices i JOIN "
                      "invoices_content c ON c.invoice_id = i.id ORDER BY i.id"),
              QStringList({"1:Kava", "2:Čaj"}));

    // With everything in place the next start changes nothing.
    const int version = f.schemaVersion();
    ASSERT_EQ(repair(), "sqlRepairComplete");
    // SQLite raises the schema version with each change to the schema, so an equal number means
    // that nothing was created or dropped, not even an index dropped and made again under the same
    // name.
    EXPECT_EQ(RawSqlite().schemaVersion(), version);
}

// A refill in "truncate" mode re-creates the table, and dropping a table in SQLite drops its
// indexes with it. They have to be made again from the schema entry's statements.
TEST(Indexes, ARefilledTableHasItsIndexesAgain)
{
    TempDataDir dir;
    ASSERT_EQ(repair(), "sqlRepairComplete");
    auto db = SQLite::create();
    // One table with a single-column index and one with an index over two columns, so both shapes
    // go through the refill.
    const QList<std::pair<QString, QVariantMap>> refills = {
        {"articles", {{"id", 1}, {"bar_code", "3830000000017"}}},
        {"categories_links", {{"id", 1}, {"cat_id", 2}, {"art_id", 1}}},
    };
    for (const auto& [table, row] : refills) {
        // Each refill is waited for before the next begins, and both run on the same database
        // object.
        EXPECT_EQ(run(db, [&] { db->_sqlAutoInsert(table, {row}, "truncate"); },
                      {"sqlComplete", "sqlError"}),
                  "sqlComplete")
            << table.toStdString();
    }
    RawSqlite raw;
    // The list covers the whole file, so this also shows that refilling one table did not cost
    // another its indexes.
    EXPECT_EQ(fileIndexes(raw), sorted(kIndexes));
}

// The plans of the lookups the register makes over its growing tables: none reads a whole
// table of documents, lines, payments or events, and the documents list is never sorted
// whole. (The texts are the statements' shapes as the handlers, screens and synchronisers
// write them.)
TEST(Indexes, TheRegistersLookupsSearchInsteadOfScanning)
{
    // No rows are inserted: EXPLAIN QUERY PLAN only compiles the statement, so the tables and
    // indexes made by the repair are enough.
    TempDataDir dir;
    ASSERT_EQ(repair(), "sqlRepairComplete");
    const QString window = ">= '2026-03-01 00:00:00' AND %1 < '2026-03-02 00:00:00'";
    // Fills the same column name in on both sides of the window: in("info_datetime") gives
    // "info_datetime >= '2026-03-01 00:00:00' AND info_datetime < '2026-03-02 00:00:00'". The end
    // is exclusive, so the window is exactly one day, and as a plain range on the column it can be
    // served by an index.
    auto in = [&](const QString& column) { return column + " " + window.arg(column); };
    // The first member names the lookup in failure messages, and "documents page" is also compared
    // further down, so renaming that one would switch off its sorting check. The numbering lookups
    // come in pairs, with and without doc_prefix, because a highest doc_number can be read from
    // the end of an index only if doc_number directly follows the columns fixed by "=". That is
    // why the list holds two indexes for each of these tables.
    const QList<std::pair<const char*, QString>> cases = {
        {"invoice head", "SELECT * FROM invoices WHERE id = 5"},
        {"invoice lines",
         "SELECT * FROM invoices_content WHERE invoice_id = 5 ORDER BY order_num ASC, id ASC"},
        {"invoice payments",
         "SELECT * FROM invoices_payments WHERE invoice_id = 5 ORDER BY order_num ASC, id ASC"},
        {"invoice references", "SELECT * FROM invoices_void_references WHERE invoice_id = 5"},
        {"invoice copies",
         "SELECT COUNT(*) AS n FROM invoices_events WHERE invoice_id = 5 AND event_type = "
         "'print_copy'"},
        {"event numbering", "SELECT MAX(order_num) AS n FROM invoices_events WHERE invoice_id = 5"},
        {"payment reference",
         "SELECT id, type FROM payment_transactions WHERE reference_id = 'R1' AND status = 1 "
         "ORDER BY id ASC LIMIT 1"},
        {"terminal detail",
         "SELECT * FROM payment_transactions_bankart WHERE payment_trans_id = 3 LIMIT 1"},
        {"mobile detail",
         "SELECT * FROM payment_transactions_moneta WHERE payment_trans_id = 3 LIMIT 1"},
        {"open order lines", "SELECT * FROM orders_content WHERE order_id = 4 ORDER BY order_num"},
        {"open orders", "SELECT * FROM orders WHERE active = 1"},
        {"delivery order lines",
         "SELECT * FROM delivery_orders_content WHERE delivery_order_id = 4 ORDER BY order_num"},
        {"report payments",
         "SELECT SUM(amount_total) FROM invoices_payments WHERE payment_type = 1 AND " +
             in("info_datetime")},
        {"report takings",
         "SELECT payment_type, SUM(amount_total) AS total FROM invoices_payments WHERE " +
             in("info_datetime") + " GROUP BY payment_type"},
        {"report lines",
         "SELECT c.vat, SUM(c.total_price) FROM invoices i JOIN invoices_content c ON "
         "c.invoice_id = i.id WHERE " +
             in("i.invoice_datetime") + " GROUP BY c.vat"},
        {"report delivery lines",
         "SELECT SUM(c.total_price) FROM delivery_orders d JOIN delivery_orders_content c ON "
         "c.delivery_order_id = d.id WHERE " +
             in("d.order_datetime")},
        {"report deposits", "SELECT SUM(amount) FROM deposits WHERE " + in("deposit_datetime")},
        {"report shifts", "SELECT SUM(amount_start) FROM shifts WHERE " + in("datetime_start") +
                              " AND datetime_end = '0000-00-00 00:00:00'"},
        {"documents page",
         "SELECT i.id AS id, i.invoice_datetime AS doc_datetime, i.doc_number AS doc_number, "
         "(SELECT SUM(c.total_price) FROM invoices_content c WHERE c.invoice_id = i.id) AS "
         "total_price FROM invoices i WHERE " +
             in("i.invoice_datetime") +
             " UNION ALL SELECT d.id, d.order_datetime, d.doc_number, (SELECT "
             "SUM(c.total_price) FROM delivery_orders_content c WHERE c.delivery_order_id = "
             "d.id) FROM delivery_orders d WHERE " +
             in("d.order_datetime") + " ORDER BY doc_datetime DESC, doc_number DESC LIMIT 50"},
        {"unsynchronised invoices", "SELECT * FROM invoices WHERE synced = 0 ORDER BY "
                                    "invoice_datetime ASC"},
        {"unconfirmed invoices",
         "SELECT id FROM invoices WHERE furs = 1 AND furs_confirmed = 0 ORDER BY "
         "invoice_datetime ASC"},
        {"unsynchronised events",
         "SELECT e.*, i.synced_remote_id AS invoice_remote_id FROM invoices_events e JOIN "
         "invoices i ON i.id = e.invoice_id WHERE e.synced = 0 AND i.synced_remote_id > 0 "
         "ORDER BY e.id ASC"},
        {"re-marked events", "UPDATE invoices_events SET synced = 0 WHERE invoice_id = 5"},
        {"unsynchronised delivery orders",
         "SELECT * FROM delivery_orders WHERE synced = 0 ORDER BY order_datetime ASC"},
        {"unsynchronised shifts",
         "SELECT * FROM shifts WHERE synced = 0 AND datetime_end != '0000-00-00 00:00:00' "
         "ORDER BY id"},
        {"unsynchronised deposits", "SELECT * FROM deposits WHERE synced = 0 ORDER BY id"},
        {"unsynchronised transactions",
         "SELECT * FROM payment_transactions WHERE synced = 0 ORDER BY id"},
        {"unsynchronised terminal log",
         "SELECT * FROM payment_transactions_bankart_log WHERE synced = 0 ORDER BY id"},
        {"unsynchronised partners", "SELECT * FROM partners WHERE synced = 0 ORDER BY id"},
        {"partner by key", "SELECT id FROM partners WHERE sync_key = 'k1'"},
        {"barcode", "SELECT * FROM articles WHERE bar_code = '3830000000017'"},
        {"next invoice number, restarting with the year",
         "SELECT MAX(doc_number) AS n FROM invoices WHERE pos_prefix = 'B2' AND "
         "business_premise_prefix = 'PP1' AND doc_prefix = '2026'"},
        {"next invoice number, running on",
         "SELECT MAX(doc_number) AS n FROM invoices WHERE pos_prefix = 'B2' AND "
         "business_premise_prefix = 'PP1'"},
        {"next delivery order number, restarting with the year",
         "SELECT MAX(doc_number) AS n FROM delivery_orders WHERE pos_prefix = 'B2' AND "
         "doc_prefix = '2026'"},
        {"next delivery order number, running on",
         "SELECT MAX(doc_number) AS n FROM delivery_orders WHERE pos_prefix = 'B2'"},
        {"next open order number, restarting with the year",
         "SELECT MAX(doc_number) AS n FROM orders WHERE pos_prefix = 'B2' AND doc_prefix = "
         "'2026'"},
        {"next open order number, running on",
         "SELECT MAX(doc_number) AS n FROM orders WHERE pos_prefix = 'B2'"},
        {"category",
         "SELECT a.* FROM categories_links l LEFT JOIN articles a ON a.id = l.art_id WHERE "
         "l.cat_id = 2 ORDER BY l.order_num ASC"},
    };
    RawSqlite raw;
    // "SCAN t" alone reads the whole table; "SCAN t USING INDEX" walks an index in order. A
    // highest value with no index to take it from reads the whole table too, shown as "SEARCH t".
    const QRegularExpression fullScan("^(SCAN|SEARCH) \\w+$");
    // A plan has several steps when a statement joins tables or has subqueries, and each step is
    // checked by itself.
    for (const auto& [what, sql] : cases) {
        const QStringList steps = plan(raw, sql);
        // An empty plan would pass the loop below without a single check, so it ends the test
        // here.
        ASSERT_FALSE(steps.isEmpty()) << what;
        for (const QString& step : steps) {
            // The pattern must match the complete step, so "SCAN invoices" fails while "SCAN
            // invoices USING INDEX ..." and "SEARCH i USING ..." pass. The message prints the
            // whole plan, as one step alone rarely explains the planner's choice.
            EXPECT_FALSE(fullScan.match(step).hasMatch())
                << what << ": " << steps.join(" / ").toStdString();
            // Other lookups may sort their few matching rows in a temporary tree. The documents
            // page may not, because it shows 50 rows out of a window of any size: both halves of
            // the union should arrive in date order from their indexes and be merged until the
            // limit is reached.
            EXPECT_FALSE(step.startsWith("USE TEMP B-TREE FOR ORDER BY") &&
                         QString(what) == "documents page")
                << steps.join(" / ").toStdString();
        }
    }
}

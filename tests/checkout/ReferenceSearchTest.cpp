/*
 * Runs the search statement for return references against a real database and compares which
 * documents come back, and in what order. The fixture creates the tables and fills them with a few
 * invoices and one delivery order, chosen so that they share numbers, years and devices. Each
 * search goes through the asynchronous query call and waits for its event, and the rows are
 * reduced to short ids for comparison.
 */
#include "checkout/ReturnReferences.h"

#include "core/SQLite.h"
#include "core/Settings.h"

#include "support/EventLoop.h"
#include "support/TempDataDir.h"

#include <gtest/gtest.h>

#include <memory>

// The search of return references over a small data.db: which documents each text finds.
class ReferenceSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("ZELVIK_SECRET_STORE", "file");
        m_dir = std::make_unique<TempDataDir>();
        Settings::_init();
        m_db = SQLite::create();
        EventRecorder rec(m_db->dispatcher(), {"sqlRepairComplete", "sqlRepairError"});
        m_db->_repairTables();
        ASSERT_EQ(rec.waitFor({"sqlRepairComplete", "sqlRepairError"})->type(),
                  "sqlRepairComplete");
        // id, number, year, premise, device, date, voided
        const QList<QVariantList> invoices = {
            {1, 12, "2026", "P1", "K2", "2026-03-01 10:00:00", 0},
            {2, 13, "2026", "P1", "K2", "2026-03-02 10:00:00", 0},
            {3, 12, "2025", "P1", "K9", "2025-12-30 10:00:00", 0},
            {4, 14, "2026", "P1", "K2", "2026-03-03 10:00:00", 1},
            {5, 2026, "2026", "P1", "K2", "2026-03-02 10:00:00", 0},
        };
        // Invoices 1 and 3 share number 12 but not year and device, 4 is voided, and 5 has a
        // number that looks like a year. Invoices 2 and 5 have the same date, which makes the
        // order of equal dates visible. All are stored with doc_format 2.
        for (const QVariantList& r : invoices) {
            run("INSERT INTO invoices (id, doc_number, doc_prefix, business_premise_prefix, "
                "pos_prefix, invoice_datetime, voided_full, doc_format) VALUES (:i, :n, :y, :p, "
                ":d, :t, :v, 2)",
                {{"i", r[0]},
                 {"n", r[1]},
                 {"y", r[2]},
                 {"p", r[3]},
                 {"d", r[4]},
                 {"t", r[5]},
                 {"v", r[6]}});
        }
        // Two content rows for one invoice: its total has to be their sum, and it must still be
        // found once.
        run("INSERT INTO invoices_content (invoice_id, total_price) VALUES (1, 2.5), (1, 1.5)");
        // Has the same id, number, year and device as invoice 1, so only the type tells the two
        // apart.
        run("INSERT INTO delivery_orders (id, doc_number, doc_prefix, pos_prefix, order_datetime) "
            "VALUES (1, 12, '2026', 'K2', '2026-03-04 10:00:00')");
        run("INSERT INTO delivery_orders_content (delivery_order_id, total_price) VALUES (1, 7)");
    }
    void TearDown() override
    {
        testloop::runUntilIdle();
        m_db.reset();
        testloop::runUntilIdle();
        m_dir.reset();
    }
    // Runs one statement to its end and returns its rows. A failure or a missing answer is
    // recorded without stopping the test, and a missing answer gives an empty list.
    QVariantList run(const QString& statement, const QVariantMap& values = {})
    {
        EventRecorder rec(m_db->dispatcher(), {"sqlComplete", "sqlError"});
        m_db->_sqlQuery(statement, values);
        const auto e = rec.waitFor({"sqlComplete", "sqlError"});
        EXPECT_TRUE(e && e->type() == "sqlComplete") << statement.toStdString();
        return e ? e->params().value("data").toList() : QVariantList();
    }
    // Gives the results in the statement's order as "i" or "d" plus the id, since invoice 1 and
    // delivery order 1 would otherwise look alike. q is bound only when there is a text, matching
    // the flag that tells searchStatement whether to filter.
    QStringList found(const QString& text, bool withDelivery)
    {
        QVariantMap values;
        if (!text.isEmpty()) {
            values.insert("q", text);
        }
        QStringList out;
        for (const QVariant& r :
             run(ReturnReferences::searchStatement(withDelivery, !text.isEmpty()), values)) {
            const QVariantMap m = r.toMap();
            out << (m.value("type").toString() == "invoice" ? "i" : "d") + m.value("id").toString();
        }
        return out;
    }
    std::unique_ptr<TempDataDir> m_dir;
    std::shared_ptr<SQLite> m_db;
};

// Results come newest first, and of the equal dates the higher id leads. Leading zeros are
// accepted in a bare number, 012 for 12, but not inside P1-K2-012. K2-12-2026 finds only the
// delivery order, although invoice 1 has the same parts, and k2 in lower case finds nothing. The
// voided invoice 14 is not found. 2026 matches as a year as well as a number, and invoice 5, which
// fits both ways, is listed once.
TEST_F(ReferenceSearchTest, Table)
{
    struct Case
    {
        const char* text;
        bool delivery;
        QStringList ids;
    };
    const Case cases[] = {
        {"", true, {"d1", "i5", "i2", "i1", "i3"}},
        {"", false, {"i5", "i2", "i1", "i3"}},
        {"12", true, {"d1", "i1", "i3"}},
        {"012", false, {"i1", "i3"}},
        {"P1-K2-12", true, {"i1"}},
        {"P1-K2-012", true, {}},
        {"K2-12-2026", true, {"d1"}},
        {"K2-12-2026", false, {}},
        {"k2", true, {}},
        {"2026", false, {"i5", "i2", "i1"}},
        {"14", true, {}},
        {"K9", true, {"i3"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(found(QString::fromLatin1(c.text), c.delivery), c.ids)
            << c.text << (c.delivery ? " with delivery orders" : "");
    }
    // The total is 2.5 + 1.5 = 4.0 in a single row, and the invoice's own date is returned under
    // the name doc_datetime.
    const QVariantList rows =
        run(ReturnReferences::searchStatement(false, true), {{"q", "P1-K2-12"}});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_DOUBLE_EQ(rows[0].toMap().value("total_price").toDouble(), 4.0);
    EXPECT_EQ(rows[0].toMap().value("doc_datetime").toString(), "2026-03-01 10:00:00");
}

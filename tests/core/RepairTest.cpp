#include "core/DatabaseSchema.h"
#include "core/SQLite.h"
#include "support/RawSqlite.h"

#include "platform/AppPaths.h"
#include "support/EventLoop.h"
#include "support/TempDataDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

QString repair()
{
    auto sql = SQLite::create();
    EventRecorder rec(sql->dispatcher(), {"sqlRepairComplete", "sqlRepairError"});
    sql->_repairTables();
    const auto e = rec.waitFor({"sqlRepairComplete", "sqlRepairError"});
    EXPECT_EQ(rec.events().size(), 1);
    EXPECT_TRUE(e && e->params().isEmpty());
    return e ? e->type() : QString();
}

QStringList builtInColumns(const QString& table)
{
    return DatabaseSchema::columnNames(table);
}

} // namespace

TEST(Repair, AnOlderLayoutGainsWhatIsMissingAndKeepsEveryRow)
{
    TempDataDir dir;
    {
        RawSqlite f;
        // An earlier version: invoices without the QR value, articles with a column of its own,
        // no positions at all; everything else as it is now.
        for (const TableSchema& entry : DatabaseSchema::_tables()) {
            if (entry.table != "invoices" && entry.table != "positions" &&
                entry.table != "articles") {
                f.execOrFail(entry.query);
            }
        }
        f.execOrFail(
            "CREATE TABLE invoices (id INTEGER PRIMARY KEY AUTOINCREMENT, doc_number INTEGER "
            "DEFAULT 0, furs_zoi CHAR(36) DEFAULT '', note CHAR(255) DEFAULT '')");
        f.execOrFail(
            "INSERT INTO invoices (doc_number, furs_zoi, note) VALUES (1, 'abc', 'first'), "
            "(2, 'def', 'second')");
        f.execOrFail("CREATE TABLE articles (id INTEGER PRIMARY KEY AUTOINCREMENT, title CHAR(255) "
                     "DEFAULT '', legacy_stock INTEGER DEFAULT 0)");
        f.execOrFail("INSERT INTO articles (id, title, legacy_stock) VALUES (10, 'Kava', 33)");
    }
    EXPECT_EQ(repair(), "sqlRepairComplete");

    RawSqlite f;
    QStringList invoices = builtInColumns("invoices");
    invoices.removeAll("doc_number");
    invoices.removeAll("furs_zoi");
    invoices.removeAll("note");
    invoices.removeAll("id");
    // The existing columns stay where they were; the missing ones follow in schema order.
    EXPECT_EQ(f.columnsOf("invoices"),
              QStringList({"id", "doc_number", "furs_zoi", "note"}) + invoices);
    EXPECT_EQ(f.texts("SELECT type FROM pragma_table_info('invoices') WHERE name = "
                      "'furs_qr_value'"),
              QStringList({"CHAR(60)"}));
    EXPECT_EQ(
        f.texts("SELECT doc_number || ':' || furs_zoi || ':' || note || ':' || "
                "furs_qr_value || ':' || doc_format || ':' || synced_datetime "
                "FROM invoices ORDER BY id"),
        QStringList({"1:abc:first::1:0000-00-00 00:00:00", "2:def:second::1:0000-00-00 00:00:00"}));

    EXPECT_EQ(f.columnsOf("positions"), builtInColumns("positions"));
    EXPECT_EQ(f.columnsOf("articles").first(3), QStringList({"id", "title", "legacy_stock"}));
    EXPECT_EQ(f.columnsOf("articles").size(), builtInColumns("articles").size() + 1);
    EXPECT_EQ(f.texts("SELECT title || ':' || legacy_stock || ':' || price FROM articles"),
              QStringList({"Kava:33:0"}));
}

TEST(Repair, AFileThatHasEverythingRunsNoStatement)
{
    TempDataDir dir;
    ASSERT_EQ(repair(), "sqlRepairComplete");
    const int version = RawSqlite().schemaVersion();
    EXPECT_EQ(repair(), "sqlRepairComplete");
    EXPECT_EQ(RawSqlite().schemaVersion(), version);
}

TEST(Repair, AnUnreadableSchemaIsReportedNotPassed)
{
    TempDataDir dir;
    {
        RawSqlite f;
        f.execOrFail("CREATE TABLE employees (id INTEGER PRIMARY KEY)");
    }
    auto sql = SQLite::create();
    EventRecorder rec(sql->dispatcher(), {"sqlComplete", "sqlRepairComplete", "sqlRepairError"});
    sql->_sqlQuery("SELECT 1");
    ASSERT_TRUE(rec.waitFor({"sqlComplete"}));
    {
        // The schema breaks under the open connection, which must notice and not carry on as
        // though the file held no tables.
        RawSqlite f;
        const int version = f.schemaVersion();
        f.execOrFail("PRAGMA writable_schema = ON");
        f.execOrFail("UPDATE sqlite_master SET sql = 'CREATE TABLE employees (id INTEGER PRIMARY' "
                     "WHERE name = 'employees'");
        f.execOrFail(QStringLiteral("PRAGMA schema_version = %1").arg(version + 1));
    }
    sql->_repairTables();
    const auto e = rec.waitFor({"sqlRepairComplete", "sqlRepairError"});
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type(), "sqlRepairError");

    // A file broken before the first open fails the same way.
    EXPECT_EQ(repair(), "sqlRepairError");
}

TEST(Repair, ATableWhoseColumnsCannotBeReadFailsTheRepair)
{
    TempDataDir dir;
    {
        // A virtual table of a module this build lacks: the file opens and tables can be
        // created, but its columns cannot be listed.
        RawSqlite f;
        f.execOrFail("CREATE TABLE invoices (id INTEGER PRIMARY KEY AUTOINCREMENT)");
        f.execOrFail("PRAGMA writable_schema = ON");
        f.execOrFail(
            "INSERT INTO sqlite_master (type, name, tbl_name, rootpage, sql) VALUES ('table', "
            "'foreign_vt', 'foreign_vt', 0, 'CREATE VIRTUAL TABLE foreign_vt USING nomodule()')");
    }
    EXPECT_EQ(repair(), "sqlRepairError");
    // Nothing was created on the strength of a schema that was never read.
    EXPECT_EQ(RawSqlite().texts("SELECT count(*) FROM sqlite_master WHERE name = 'employees'"),
              QStringList({"0"}));
}

TEST(Repair, AFailingAdditionStopsWithAnErrorAndKeepsWhatWasDone)
{
    TempDataDir dir;
    {
        RawSqlite f;
        // A table without the key: a key column cannot be added afterwards.
        f.execOrFail("CREATE TABLE schedule (day TINYINT(1))");
        f.execOrFail("INSERT INTO schedule (day) VALUES (3)");
    }
    EXPECT_EQ(repair(), "sqlRepairError");
    RawSqlite f;
    // The tables before it in the list were created; the ones after it were not reached.
    EXPECT_EQ(f.columnsOf("employees"), builtInColumns("employees"));
    EXPECT_EQ(f.columnsOf("payment_types"), builtInColumns("payment_types"));
    EXPECT_TRUE(f.columnsOf("partners").isEmpty());
    EXPECT_EQ(f.texts("SELECT day FROM schedule"), QStringList({"3"}));
}

#include "core/DatabaseSchema.h"
#include "core/SQLite.h"

#include "platform/AppPaths.h"
#include "support/EventLoop.h"
#include "support/TempDataDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// A connection of the test's own, to lay out a file before the repair and to inspect it after.
class File
{
public:
    File() { sqlite3_open(AppPaths::filePath("data.db").toUtf8(), &m_db); }
    ~File() { sqlite3_close(m_db); }
    void exec(const QString& sql)
    {
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(m_db, sql.toUtf8(), nullptr, nullptr, &err), SQLITE_OK)
            << (err ? err : "");
    }
    QStringList column(const QString& sql)
    {
        QStringList out;
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.toUtf8(), -1, &s, nullptr), SQLITE_OK)
            << sqlite3_errmsg(m_db);
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(s, 0);
            out << (text ? QString::fromUtf8(reinterpret_cast<const char*>(text))
                         : QStringLiteral("<null>"));
        }
        sqlite3_finalize(s);
        return out;
    }
    QStringList columnsOf(const QString& table)
    {
        return column(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table));
    }
    int schemaVersion() { return column("PRAGMA schema_version").value(0).toInt(); }

private:
    sqlite3* m_db = nullptr;
};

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
        File f;
        // An earlier version: invoices without the QR value, articles with a column of its own,
        // no positions at all; everything else as it is now.
        for (const TableSpec& entry : DatabaseSchema::_tables()) {
            if (entry.table != "invoices" && entry.table != "positions" && entry.table != "articles") {
                f.exec(entry.query);
            }
        }
        f.exec("CREATE TABLE invoices (id INTEGER PRIMARY KEY AUTOINCREMENT, doc_number INTEGER "
               "DEFAULT 0, furs_zoi CHAR(36) DEFAULT '', note CHAR(255) DEFAULT '')");
        f.exec("INSERT INTO invoices (doc_number, furs_zoi, note) VALUES (1, 'abc', 'first'), "
               "(2, 'def', 'second')");
        f.exec("CREATE TABLE articles (id INTEGER PRIMARY KEY AUTOINCREMENT, title CHAR(255) "
               "DEFAULT '', legacy_stock INTEGER DEFAULT 0)");
        f.exec("INSERT INTO articles (id, title, legacy_stock) VALUES (10, 'Kava', 33)");
    }
    EXPECT_EQ(repair(), "sqlRepairComplete");

    File f;
    QStringList invoices = builtInColumns("invoices");
    invoices.removeAll("doc_number");
    invoices.removeAll("furs_zoi");
    invoices.removeAll("note");
    invoices.removeAll("id");
    // The existing columns stay where they were; the missing ones follow in schema order.
    EXPECT_EQ(f.columnsOf("invoices"),
              QStringList({"id", "doc_number", "furs_zoi", "note"}) + invoices);
    EXPECT_EQ(f.column("SELECT type FROM pragma_table_info('invoices') WHERE name = "
                       "'furs_qr_value'"),
              QStringList({"CHAR(60)"}));
    EXPECT_EQ(
        f.column("SELECT doc_number || ':' || furs_zoi || ':' || note || ':' || "
                 "furs_qr_value || ':' || doc_format || ':' || synced_datetime "
                 "FROM invoices ORDER BY id"),
        QStringList({"1:abc:first::1:0000-00-00 00:00:00", "2:def:second::1:0000-00-00 00:00:00"}));

    EXPECT_EQ(f.columnsOf("positions"), builtInColumns("positions"));
    EXPECT_EQ(f.columnsOf("articles").first(3), QStringList({"id", "title", "legacy_stock"}));
    EXPECT_EQ(f.columnsOf("articles").size(), builtInColumns("articles").size() + 1);
    EXPECT_EQ(f.column("SELECT title || ':' || legacy_stock || ':' || price FROM articles"),
              QStringList({"Kava:33:0"}));
}

TEST(Repair, AFileThatHasEverythingRunsNoStatement)
{
    TempDataDir dir;
    ASSERT_EQ(repair(), "sqlRepairComplete");
    const int version = File().schemaVersion();
    EXPECT_EQ(repair(), "sqlRepairComplete");
    EXPECT_EQ(File().schemaVersion(), version);
}

TEST(Repair, AnUnreadableSchemaIsReportedNotPassed)
{
    TempDataDir dir;
    {
        File f;
        f.exec("CREATE TABLE employees (id INTEGER PRIMARY KEY)");
    }
    auto sql = SQLite::create();
    EventRecorder rec(sql->dispatcher(), {"sqlComplete", "sqlRepairComplete", "sqlRepairError"});
    sql->_sqlQuery("SELECT 1");
    ASSERT_TRUE(rec.waitFor({"sqlComplete"}));
    {
        // The schema breaks under the open connection, which must notice and not carry on as
        // though the file held no tables.
        File f;
        const int version = f.schemaVersion();
        f.exec("PRAGMA writable_schema = ON");
        f.exec("UPDATE sqlite_master SET sql = 'CREATE TABLE employees (id INTEGER PRIMARY' "
               "WHERE name = 'employees'");
        f.exec(QStringLiteral("PRAGMA schema_version = %1").arg(version + 1));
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
        File f;
        f.exec("CREATE TABLE invoices (id INTEGER PRIMARY KEY AUTOINCREMENT)");
        f.exec("PRAGMA writable_schema = ON");
        f.exec(
            "INSERT INTO sqlite_master (type, name, tbl_name, rootpage, sql) VALUES ('table', "
            "'foreign_vt', 'foreign_vt', 0, 'CREATE VIRTUAL TABLE foreign_vt USING nomodule()')");
    }
    EXPECT_EQ(repair(), "sqlRepairError");
    // Nothing was created on the strength of a schema that was never read.
    EXPECT_EQ(File().column("SELECT count(*) FROM sqlite_master WHERE name = 'employees'"),
              QStringList({"0"}));
}

TEST(Repair, AFailingAdditionStopsWithAnErrorAndKeepsWhatWasDone)
{
    TempDataDir dir;
    {
        File f;
        // A table without the key: a key column cannot be added afterwards.
        f.exec("CREATE TABLE schedule (day TINYINT(1))");
        f.exec("INSERT INTO schedule (day) VALUES (3)");
    }
    EXPECT_EQ(repair(), "sqlRepairError");
    File f;
    // The tables before it in the list were created; the ones after it were not reached.
    EXPECT_EQ(f.columnsOf("employees"), builtInColumns("employees"));
    EXPECT_EQ(f.columnsOf("payment_types"), builtInColumns("payment_types"));
    EXPECT_TRUE(f.columnsOf("partners").isEmpty());
    EXPECT_EQ(f.column("SELECT day FROM schedule"), QStringList({"3"}));
}

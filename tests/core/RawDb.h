#pragma once

#include "platform/AppPaths.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <sqlite3.h>

// A connection of the test's own to data.db, independent of the layer under test: to lay out
// a file before an operation and to check what the file holds after it.
class RawDb
{
public:
    // Waits for the layer's connections as they wait for each other (one closing on its worker
    // may hold the file for a moment).
    RawDb()
    {
        sqlite3_open(AppPaths::filePath("data.db").toUtf8(), &m_db);
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~RawDb() { sqlite3_close(m_db); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void exec(const QString& sql)
    {
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(m_db, sql.toUtf8(), nullptr, nullptr, &err), SQLITE_OK)
            << (err ? err : "");
    }
    // The first column of every row, as text (NULL as "<null>").
    QStringList column(const QString& sql)
    {
        QStringList out;
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.toUtf8(), -1, &s, nullptr), SQLITE_OK)
            << sqlite3_errmsg(m_db);
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            out << (sqlite3_column_type(s, 0) == SQLITE_NULL
                        ? QStringLiteral("<null>")
                        : QString::fromUtf8(
                              reinterpret_cast<const char*>(sqlite3_column_text(s, 0))));
        }
        sqlite3_finalize(s);
        return out;
    }
    QStringList columnsOf(const QString& table)
    {
        return column(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table));
    }
    int schemaVersion() { return column("PRAGMA schema_version").value(0).toInt(); }
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

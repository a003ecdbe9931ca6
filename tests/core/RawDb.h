#pragma once

#include "support/RawSqlite.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <sqlite3.h>

// A connection of the test's own to data.db, independent of the layer under test: to lay out
// a file before an operation and to check what the file holds after it. A statement that fails
// fails the test. It waits for the layer's connections as they wait for each other (one
// closing on its worker may hold the file for a moment).
class RawDb
{
public:
    void exec(const QString& sql) { ASSERT_TRUE(m_file.exec(sql)) << m_file.error().toStdString(); }
    // The first column of every row, as text (NULL as "<null>").
    QStringList column(const QString& sql)
    {
        const std::optional<QVariantList> values = m_file.column(sql);
        EXPECT_TRUE(values.has_value()) << m_file.error().toStdString();
        QStringList out;
        for (const QVariant& v : values.value_or(QVariantList())) {
            out << (v.isValid() ? v.toString() : QStringLiteral("<null>"));
        }
        return out;
    }
    QStringList columnsOf(const QString& table)
    {
        return column(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table));
    }
    int schemaVersion() { return column("PRAGMA schema_version").value(0).toInt(); }
    sqlite3* handle() const { return m_file.handle(); }

private:
    RawSqlite m_file;
};

#pragma once

#include "core/TableSchema.h"

#include <QList>
#include <QString>
#include <QStringList>

// The built-in schema of "data.db": the 23 tables in their fixed order, each with the indexes
// of the register's own lookups. The repair creates and completes tables and their indexes
// from it, the truncating upsert re-creates pulled tables from it, and the upsert and delete
// accept only table and column names that it lists.
class DatabaseSchema
{
public:
    static const QList<TableSchema>& _tables();
    // The entry of `table`, or nullptr when the schema has no such table.
    static const TableSchema* find(const QString& table);
    // The column names of `table` in their order; empty for a table outside the schema.
    static QStringList columnNames(const QString& table);
    static bool hasColumn(const QString& table, const QString& column);
    // Whether the column's declared type makes numbers of what it stores (SQLite's INTEGER, REAL
    // and NUMERIC affinities); false for a column outside the schema.
    static bool storesNumbers(const QString& table, const QString& column);

    // The column definitions of a creation statement: the text between the parenthesis after
    // the table name and the last closing one, split at commas outside parentheses, trimmed.
    static QStringList columnDefinitions(const QString& createStatement);
    // A definition's column name: its first word.
    static QString columnName(const QString& definition);
    // The name an index statement of `TableSchema::indexes` creates.
    static QString indexName(const QString& indexStatement);
};

#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

#include <sqlite3.h>

// The statement-level pieces that the operations of `SQLite` and the statements of a
// transaction share: binding, reading and running one statement, and a cache of prepared ones.
class SQLiteStatement
{
public:
    // Prepared statements of one operation, reused row after row and finalized with it.
    class Cache
    {
    public:
        explicit Cache(sqlite3* db) : m_db(db) {}
        ~Cache();
        Cache(const Cache&) = delete;
        Cache& operator=(const Cache&) = delete;

        // The statement reset and without bindings; nullptr when it cannot be prepared.
        sqlite3_stmt* get(const QString& sql);

    private:
        sqlite3* m_db;
        QHash<QString, sqlite3_stmt*> m_statements;
    };

    static QString quoted(const QString& identifier);
    // A value that names no stored row: absent, null, the empty text, "new" or zero.
    static bool isNoValue(const QVariant& value);
    // Every value goes in as its text form so that the column's declared type converts it as
    // it would a quoted literal; null stays NULL. The text is bound exactly as given.
    static int bindValue(sqlite3_stmt* stmt, int index, const QVariant& value);
    // The same for a column whose declared type makes numbers of what it stores: a whole
    // number (also a double without fraction below 2^53) or a finite double goes in as that
    // number, which the column stores just as it would store the number's text, without the
    // round trip through it. A text is bound from `keep`, which must outlive the statement's
    // step.
    static int bindForColumn(sqlite3_stmt* stmt, int index, const QVariant& value,
                             bool numberColumn, QByteArray& keep);
    static QVariant columnValue(sqlite3_stmt* stmt, int col);
    // Runs exactly one statement with its named values bound; its rows, each a record keyed by
    // column name, or nothing when it fails, names a value not given or holds a second
    // statement.
    static std::optional<QVariantList> run(sqlite3* db, const QString& statement,
                                           const QVariantMap& values);
    // The two halves of run(): one statement prepared (nullptr when it fails or the text holds
    // a second one), and a prepared statement run with its values, left to its owner to reset.
    static sqlite3_stmt* prepareOne(sqlite3* db, const QString& statement);
    static std::optional<QVariantList> runPrepared(sqlite3* db, sqlite3_stmt* stmt,
                                                   const QVariantMap& values);
    // As runPrepared, but each row a list of its values in column order, the names once in
    // `columns`: far fewer allocations for many rows.
    static std::optional<QVariantList> runPreparedRows(sqlite3* db, sqlite3_stmt* stmt,
                                                       const QVariantMap& values,
                                                       QStringList* columns);
    // Binds the named values; false (logged) when the statement names one not given.
    static bool bindAll(sqlite3_stmt* stmt, const QVariantMap& values);
};

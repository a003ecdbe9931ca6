#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// A connection of the test's own to an SQLite file, independent of the layer (or peer) under
// test: to lay out a file before an operation and to read what the file holds after it.
class RawSqlite
{
public:
    enum class Mode { ReadWrite, ReadOnly };

    // data.db of the current data directory; waits for the layer's connections as they wait for
    // each other (one closing on its worker may hold the file for a moment).
    RawSqlite();
    RawSqlite(const QString& path, Mode mode, int busyTimeoutMs);
    ~RawSqlite();
    RawSqlite(const RawSqlite&) = delete;
    RawSqlite& operator=(const RawSqlite&) = delete;

    bool isOpen() const { return m_open; }
    // SQLite's message for the last call that failed.
    QString error() const { return m_error; }

    // Every row as column name to text value (NULL as an invalid QVariant); nothing when the
    // file is not open or the statement cannot be prepared.
    std::optional<QList<QVariantMap>> rows(const QString& sql);
    // The first column of every row, in the rows' order, as text (NULL as an invalid QVariant).
    std::optional<QVariantList> column(const QString& sql);
    bool exec(const QString& sql);
    // Makes the next `times` inserts into `table` fail (all of them with -1).
    bool refuseInserts(const QString& table, int times);
    sqlite3* handle() const { return m_db; }

    // For a test's own checks, where a statement that fails fails the test.
    void execOrFail(const QString& sql);
    // The first column of every row, as text (NULL as "<null>").
    QStringList texts(const QString& sql);
    QStringList columnsOf(const QString& table);
    int schemaVersion();

private:
    sqlite3_stmt* prepare(const QString& sql);

    sqlite3* m_db = nullptr;
    bool m_open = false;
    QString m_error;
};

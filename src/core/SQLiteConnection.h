#pragma once

#include "core/SQLiteBatch.h"

#include <QHash>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

// One answer of an operation, made on the worker and delivered on the UI thread.
struct SQLiteAnswer
{
    QString type;
    QVariantMap params;
    // "sqlProgress": its values, made into params only when someone listens.
    int current = 0;
    int total = 0;
    // The operation's last answer, and whether the connection is open after it.
    bool final = false;
    bool opened = false;
    // A transaction's group goes back with its answer, so that what it holds is released on
    // the UI thread.
    std::function<bool(SQLiteBatch&)> work;
};

// The worker side of one `SQLite` object: its connection and the operations run on it. It is
// used on one worker thread at a time (the object's strand) and never on the UI thread; every
// answer goes out through the sink.
class SQLiteConnection
{
public:
    using Sink = std::function<void(SQLiteAnswer)>;

    explicit SQLiteConnection(Sink sink);
    ~SQLiteConnection();
    SQLiteConnection(const SQLiteConnection&) = delete;
    SQLiteConnection& operator=(const SQLiteConnection&) = delete;

    // Opens `path` unless the connection is open; false (and nothing open) on failure.
    bool open(const QString& path);
    // Ends an operation whose connection could not be opened.
    void failOpen(const QString& failType);

    void runQuery(const QString& statement, const QVariantMap& values);
    void runQueryRows(const QString& statement, const QVariantMap& values);
    void runUpsert(const QString& table, const QVariantList& rows, bool truncate,
                   const QString& reference);
    void runDelete(const QString& table, const QVariantList& rows);
    void runTransaction(std::function<bool(SQLiteBatch&)> work);
    void runRepair();

private:
    class UpsertStatements;

    void send(const QString& type, const QVariantMap& params = {},
              std::function<bool(SQLiteBatch&)> work = {});
    void progress(int current, int total);
    bool exec(const QString& sql);
    sqlite3_stmt* prepared(const QString& statement);
    void commitOrRollback();
    bool writeRow(UpsertStatements& statements, const QVariantMap& row, qint64* writtenId);
    void finalizePrepared();

    sqlite3* m_db = nullptr;
    QHash<QString, sqlite3_stmt*> m_prepared;
    Sink m_sink;
};

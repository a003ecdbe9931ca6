#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

struct sqlite3;

// The simulator's own SQLite file (DIR/backoffice.db). It keeps the request log, every pushed
// row as it arrived, the records the service knows (one per pushed row identity), the fiscal
// requests, the mobile-payment steps and the partner register. Tests may read it directly.
class SimStore
{
public:
    SimStore() = default;
    ~SimStore();
    SimStore(const SimStore&) = delete;
    SimStore& operator=(const SimStore&) = delete;

    bool open(const QString& path, QString& error);
    QString path() const { return m_path; }

    // Runs one statement with bound values; the rows it returns (column name to value).
    QList<QVariantMap> query(const QString& sql, const QVariantList& values = {});
    // Runs one statement with bound values; the rowid of the last insert, -1 on failure.
    qint64 run(const QString& sql, const QVariantList& values = {});
    QString lastError() const { return m_lastError; }

private:
    bool exec(const char* sql);
    bool exec(const QByteArray& sql) { return exec(sql.constData()); }
    bool addMissingColumns();

    sqlite3* m_db = nullptr;
    QString m_path;
    QString m_lastError;
};

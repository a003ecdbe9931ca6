#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

class SQLite;
class SQLiteBatch;

// One database connection on which a document handler runs its statements one after another,
// each started from the answer of the one before. Every step names what follows on success
// and on failure; work in flight keeps the chain alive.
class StatementChain : public std::enable_shared_from_this<StatementChain>
{
public:
    using Rows = std::function<void(const QVariantList&)>;
    using Fail = std::function<void()>;

    static std::shared_ptr<StatementChain> create();

    // A statement with bound values; `ok` gets its rows.
    void query(const QString& statement, const QVariantMap& values, Rows ok, Fail fail);
    // The layer's upsert (its own transaction); `ok` gets `last_id`. No rows: `ok(0)` at once.
    void upsert(const QString& table, const QVariantList& rows, std::function<void(qint64)> ok,
                Fail fail);
    // The layer's transaction: `work` runs its statements at once inside one transaction;
    // `ok` gets the answer the work set.
    void transaction(std::function<bool(SQLiteBatch&)> work,
                     std::function<void(const QVariantMap&)> ok, Fail fail);

private:
    StatementChain();
    void step(const std::function<void(SQLite&)>& start, std::function<void(const QVariantMap&)> ok,
              Fail fail);

    std::shared_ptr<SQLite> m_db;
};

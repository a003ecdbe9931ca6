#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

struct sqlite3;

// The statements of one `SQLite::_sqlTransaction`, each run at once on the connection while
// the transaction is open. The first statement that fails ends the group: it and every later
// one answer nothing, and the transaction is rolled back. Values are always bound and stored
// exactly as given.
class SQLiteBatch
{
public:
    explicit SQLiteBatch(sqlite3* db);
    ~SQLiteBatch();
    SQLiteBatch(const SQLiteBatch&) = delete;
    SQLiteBatch& operator=(const SQLiteBatch&) = delete;

    // One statement with named values (":name" takes `values["name"]`); its rows as
    // `_sqlQuery` gives them. A statement that would begin or end a transaction is refused.
    std::optional<QVariantList> query(const QString& statement, const QVariantMap& values = {});
    // Inserts the rows in their order and answers their new ids. The table and every key must
    // be the built-in schema's, checked for all rows before any is written; an `id` that names
    // no row ("new", empty, 0, null) is left to the database.
    std::optional<QList<qint64>> insert(const QString& table, const QVariantList& rows);
    // The id of the row this connection inserted last.
    qint64 lastInsertId() const;

    // The params of the "sqlComplete" sent once the transaction is committed.
    void setAnswer(const QVariantMap& params);
    const QVariantMap& answer() const;
    bool failed() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

/*
 * Does the database work itself: it opens the file, runs queries, upserts, deletes, transactions
 * and the schema repair, and reports through a sink. open() must have succeeded before one of the
 * run methods is called. Each run method ends with one final answer, sent after its transaction
 * has been closed; progress and truncate answers may come before it. Writing methods check table
 * and column names against the schema first, because names become part of the statement text while
 * values are bound.
 */
#include "core/SQLiteConnection.h"

#include "core/DatabaseSchema.h"
#include "core/SQLiteStatement.h"

#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <memory>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcSql)

namespace {

const QString kComplete = QStringLiteral("sqlComplete");
const QString kError = QStringLiteral("sqlError");
const QString kProgress = QStringLiteral("sqlProgress");
const QString kTruncateComplete = QStringLiteral("sqlTruncateComplete");
const QString kTruncateError = QStringLiteral("sqlTruncateError");
const QString kRepairComplete = QStringLiteral("sqlRepairComplete");
const QString kRepairError = QStringLiteral("sqlRepairError");

// Connections to the same file wait this long for each other before a statement is refused.
constexpr int kBusyTimeoutMs = 5000;
// Prepared query statements kept per connection; statements built per call do not pile up.
constexpr int kPreparedKept = 32;

using Statement = SQLiteStatement;
using StatementCache = SQLiteStatement::Cache;

QString quoted(const QString& identifier)
{
    return Statement::quoted(identifier);
}

bool isNoValue(const QVariant& value)
{
    return Statement::isNoValue(value);
}

int bindValue(sqlite3_stmt* stmt, int index, const QVariant& value)
{
    return Statement::bindValue(stmt, index, value);
}

// Inside a transaction's work the transaction is the layer's: the work may not end it early.
int refuseTransactionControl(void*, int action, const char*, const char*, const char*, const char*)
{
    // SQLite asks this while a statement is being prepared, so a BEGIN, COMMIT or ROLLBACK fails
    // before it runs. Savepoints arrive under another action code and are let through.
    return action == SQLITE_TRANSACTION ? SQLITE_DENY : SQLITE_OK;
}

// Narrower than isNoValue(): 0 and the empty text do not count here. writeRow() uses the
// difference to store such a value in a reference column other than `id`, although it is never
// looked up.
bool isNewOrNull(const QVariant& value)
{
    return !value.isValid() || value.isNull() ||
           (value.typeId() == QMetaType::QString && value.toString() == QLatin1String("new"));
}

int bindNamed(sqlite3_stmt* stmt, const QString& name, const QVariant& value)
{
    // SQLite answers index 0 for a name the statement lacks; that becomes an error instead of a
    // value silently left unbound.
    const int index = sqlite3_bind_parameter_index(stmt, (QLatin1Char(':') + name).toUtf8());
    return index > 0 ? bindValue(stmt, index, value) : SQLITE_RANGE;
}

} // namespace

// The statements of one upsert: the lookup, and an insert and an update per set of columns,
// each with which of its parameters go to columns that store numbers.
class SQLiteConnection::UpsertStatements
{
public:
    struct Prepared
    {
        sqlite3_stmt* stmt = nullptr;
        QList<bool> numbers;
    };

    UpsertStatements(sqlite3* db, QString tableName, QString referenceColumn)
        : table(std::move(tableName)), reference(std::move(referenceColumn)), m_cache(db)
    {
    }

    sqlite3_stmt* lookup()
    {
        // Prepared on first need, so an upsert of only new rows never makes it. The caller must
        // reset it after stepping.
        if (!m_lookup) {
            m_lookup = m_cache.get(QStringLiteral("SELECT id FROM %1 WHERE %2 = :%3")
                                       .arg(quoted(table), quoted(reference), reference));
        }
        return m_lookup;
    }

    // Gives the insert for exactly these columns in this order, or null when it cannot be
    // prepared. Parameter i + 1 belongs to columns[i], which writeRow() relies on when it binds by
    // position.
    const Prepared* insert(const QStringList& columns)
    {
        // Rows of one upsert mostly carry the same members: the last statement is tried first.
        if (m_lastInsert && columns == m_lastInsertColumns) {
            return m_lastInsert;
        }
        const Prepared* found = find(m_inserts, columns, [this, &columns] {
            QStringList names, params;
            for (const QString& c : columns) {
                names << quoted(c);
                params << QLatin1Char(':') + c;
            }
            return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(quoted(table), names.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
        });
        if (found) {
            m_lastInsert = found;
            m_lastInsertColumns = columns;
        }
        return found;
    }

    // The reference must not be among the columns: SQLite gives one number to a name used twice,
    // and the WHERE value would lose its place at the end. With columns a, b and reference id, the
    // parameters are a = 1, b = 2, id = 3.
    const Prepared* update(const QStringList& columns)
    {
        return find(m_updates, columns, [this, &columns] {
            QStringList sets;
            for (const QString& c : columns) {
                sets << quoted(c) + QStringLiteral(" = :") + c;
            }
            return QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :%4")
                .arg(quoted(table), sets.join(QLatin1Char(',')), quoted(reference), reference);
        });
    }

    const QString table;
    const QString reference;

private:
    template <typename Text>
    const Prepared* find(QHash<QStringList, Prepared*>& made, const QStringList& columns, Text text)
    {
        // `text` is a function so that the SQL is put together only when these columns are new.
        if (Prepared* p = made.value(columns)) {
            return p;
        }
        sqlite3_stmt* s = m_cache.get(text());
        if (!s) {
            return nullptr;
        }
        auto p = std::make_unique<Prepared>();
        p->stmt = s;
        for (const QString& c : columns) {
            // The list gets one entry per column plus one for the reference, so
            // numbers[columns.size()] is valid. An insert reads only the entries of its columns.
            p->numbers << DatabaseSchema::storesNumbers(table, c);
        }
        // An update's last parameter is the reference value.
        p->numbers << DatabaseSchema::storesNumbers(table, reference);
        made.insert(columns, p.get());
        // The hash and m_lastInsert keep bare pointers. They stay valid while the vector grows
        // because each Prepared has its own allocation and is never removed before the whole
        // object goes.
        m_owned.push_back(std::move(p));
        return m_owned.back().get();
    }

    StatementCache m_cache;
    sqlite3_stmt* m_lookup = nullptr;
    QHash<QStringList, Prepared*> m_inserts;
    QHash<QStringList, Prepared*> m_updates;
    std::vector<std::unique_ptr<Prepared>> m_owned;
    const Prepared* m_lastInsert = nullptr;
    QStringList m_lastInsertColumns;
};

SQLiteConnection::SQLiteConnection(Sink sink) : m_sink(std::move(sink)) {}

void SQLiteConnection::finalizePrepared()
{
    for (sqlite3_stmt* s : std::as_const(m_prepared)) {
        sqlite3_finalize(s);
    }
    // Cleared along with the finalizing, so that prepared() cannot hand out a pointer to a
    // finalized statement.
    m_prepared.clear();
}

SQLiteConnection::~SQLiteConnection()
{
    // Statements go before the connection: sqlite3_close_v2() would otherwise keep the connection
    // alive until its last statement is finalized.
    finalizePrepared();
    if (m_db) {
        sqlite3_close_v2(m_db);
    }
}

void SQLiteConnection::send(const QString& type, const QVariantMap& params,
                            std::function<bool(SQLiteBatch&)> work)
{
    SQLiteAnswer answer;
    answer.type = type;
    answer.params = params;
    // These four types end an operation and lower the count of requests on the UI side. A new type
    // that ends an operation has to be added here, or its object is never released.
    answer.final =
        type == kComplete || type == kError || type == kRepairComplete || type == kRepairError;
    answer.opened = m_db != nullptr;
    // The transaction's function travels with the answer, so what it captured is not destroyed on
    // the worker thread.
    answer.work = std::move(work);
    m_sink(std::move(answer));
}

void SQLiteConnection::progress(int current, int total)
{
    SQLiteAnswer answer;
    answer.type = kProgress;
    answer.current = current;
    answer.total = total;
    // Set directly because progress is sent only from within an upsert, which runs on an open
    // connection.
    answer.opened = true;
    m_sink(std::move(answer));
}

void SQLiteConnection::failOpen(const QString& failType)
{
    send(failType);
}

// Called before every operation. Once the file is open it returns at once and ignores `file`,
// which may then be empty. After a failure m_db is null again, so the next operation makes a fresh
// attempt.
bool SQLiteConnection::open(const QString& file)
{
    if (m_db) {
        return true;
    }
    const QByteArray path = file.toUtf8();
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.constData(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        qCWarning(lcSql) << "cannot open" << path << (handle ? sqlite3_errmsg(handle) : "");
        // SQLite usually gives a handle even when opening fails, and it has to be closed as well;
        // closing a null handle does nothing.
        sqlite3_close_v2(handle);
        return false;
    }
    m_db = handle;
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // WAL lets readers go on while one connection writes; FULL syncs the log at every commit, so a
    // committed change survives a power loss.
    if (!exec(QStringLiteral("PRAGMA journal_mode=WAL")) ||
        !exec(QStringLiteral("PRAGMA synchronous=FULL"))) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return false;
    }
    return true;
}

bool SQLiteConnection::exec(const QString& sql)
{
    char* message = nullptr;
    // Takes no values and drops any rows, so it suits only fixed statements and schema text. The
    // message is allocated by SQLite and must be given back with sqlite3_free(), which accepts
    // null.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        qCWarning(lcSql) << "statement failed:" << sql.left(120) << (message ? message : "");
    }
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

// Keeps what a plain upsert or delete wrote before a failing row.
void SQLiteConnection::commitOrRollback()
{
    // A refused COMMIT can leave the transaction open. Without the rollback the next BEGIN
    // IMMEDIATE on this connection would fail.
    if (!exec(QStringLiteral("COMMIT"))) {
        exec(QStringLiteral("ROLLBACK"));
    }
}

// The result belongs to m_prepared and is valid only until the next call, which may finalize it.
// Callers reset it after use. A statement that cannot be prepared is not remembered and is tried
// again next time.
sqlite3_stmt* SQLiteConnection::prepared(const QString& statement)
{
    // Handlers ask the same few statements over and over: keep them prepared.
    sqlite3_stmt* stmt = m_prepared.value(statement);
    if (!stmt) {
        stmt = Statement::prepareOne(m_db, statement);
        if (stmt) {
            // The whole set is dropped at once instead of choosing one to evict: with 32 kept, a
            // 33rd text finalizes them all and is then stored as the only one.
            if (m_prepared.size() >= kPreparedKept) {
                finalizePrepared();
            }
            m_prepared.insert(statement, stmt);
        }
    }
    return stmt;
}

void SQLiteConnection::runQuery(const QString& statement, const QVariantMap& values)
{
    sqlite3_stmt* stmt = prepared(statement);
    std::optional<QVariantList> data;
    if (stmt) {
        data = Statement::runPrepared(m_db, stmt, values);
        // The statement stays in the cache, so it must not keep a read open, which a missing reset
        // would do. Resetting leaves the bound values in place, hence the separate clearing.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    // No value means failure; a query that finds nothing has an empty list and answers
    // "sqlComplete".
    if (!data) {
        send(kError);
        return;
    }
    send(kComplete, {{QStringLiteral("data"), *data}});
}

void SQLiteConnection::runQueryRows(const QString& statement, const QVariantMap& values)
{
    sqlite3_stmt* stmt = prepared(statement);
    std::optional<QVariantList> data;
    QStringList columns;
    if (stmt) {
        // The column names come from the statement and are sent beside the rows, so they are not
        // repeated in each row.
        data = Statement::runPreparedRows(m_db, stmt, values, &columns);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
    if (!data) {
        send(kError);
        return;
    }
    send(kComplete, {{QStringLiteral("columns"), columns}, {QStringLiteral("rows"), *data}});
}

// Writes one row as an update when its reference value is already stored, otherwise as an insert.
// It must run inside the caller's transaction and leaves ending it to the caller. On false nothing
// is put in `writtenId`.
bool SQLiteConnection::writeRow(UpsertStatements& statements, const QVariantMap& row,
                                qint64* writtenId)
{
    const QString& table = statements.table;
    const QString& reference = statements.reference;
    const QLatin1String idKey("id");
    const auto refIt = row.constFind(reference);
    const bool hasRef = refIt != row.constEnd();
    const QVariant refValue = hasRef ? refIt.value() : QVariant();

    // Ids of all rows with this reference value. The reference need not be unique: if rows 4 and 9
    // match, the update changes both and 9, the greatest, is reported.
    QList<qint64> matched;
    // A row that names no stored reference value is new: no lookup, so it can never catch a
    // row keyed by 0 or by the empty text.
    if (hasRef && !isNoValue(refValue)) {
        sqlite3_stmt* lookup = statements.lookup();
        if (!lookup || bindValue(lookup, 1, refValue) != SQLITE_OK) {
            return false;
        }
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(lookup)) == SQLITE_ROW) {
            matched << sqlite3_column_int64(lookup, 0);
        }
        // Done before the result is checked, so the lookup is ready for the next row and holds no
        // cursor open during the write.
        sqlite3_reset(lookup);
        if (rc != SQLITE_DONE) {
            qCWarning(lcSql) << "lookup failed:" << sqlite3_errmsg(m_db);
            return false;
        }
    }

    // The id is written only when it names a stored row: the database numbers the others, so
    // no row with id 0 is ever created.
    QStringList columns;
    QVariantList values;
    columns.reserve(row.size());
    values.reserve(row.size());
    const bool inserting = matched.isEmpty();
    // Whether an insert writes the reference: with reference `id`, 5 is written, while 0 and "new"
    // are left to the database. With another column as reference, 0 or an empty text is written as
    // given, but null and "new" are not.
    if (inserting && hasRef && !isNewOrNull(refValue) &&
        !(reference == idKey && isNoValue(refValue))) {
        columns << reference;
        values << refValue;
    }
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        // The reference was dealt with above for an insert and belongs in the WHERE part of an
        // update. An `id` without a value must not overwrite the id of a matched row.
        if (it.key() == reference || (it.key() == idKey && isNoValue(it.value()))) {
            continue;
        }
        columns << it.key();
        values << it.value();
    }
    // Reached by {id: "new"} alone, and by {id: 5} when row 5 exists, as there is no column left
    // to set. The row then counts as failed and ends the upsert.
    if (columns.isEmpty()) {
        qCWarning(lcSql) << "nothing to write into" << table;
        return false;
    }
    const UpsertStatements::Prepared* prepared =
        inserting ? statements.insert(columns) : statements.update(columns);
    if (!prepared) {
        return false;
    }
    sqlite3_stmt* stmt = prepared->stmt;
    // Parameters are numbered in the order the columns name them; the texts bound stay here
    // until the step.
    QVarLengthArray<QByteArray, 24> texts(columns.size() + 1);
    for (int i = 0; i < columns.size(); ++i) {
        if (Statement::bindForColumn(stmt, i + 1, values[i], prepared->numbers[i], texts[i]) !=
            SQLITE_OK) {
            return false;
        }
    }
    // One past the last column, matching the extra entry in `numbers` and `texts`. With two
    // columns refIndex is 2 and the SQLite parameter, counted from 1, is 3.
    const int refIndex = static_cast<int>(columns.size());
    if (!inserting &&
        Statement::bindForColumn(stmt, refIndex + 1, refValue, prepared->numbers[refIndex],
                                 texts[refIndex]) != SQLITE_OK) {
        return false;
    }
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) {
        qCWarning(lcSql) << (inserting ? "insert" : "update") << "failed:" << table
                         << sqlite3_errmsg(m_db);
        return false;
    }
    *writtenId = inserting ? sqlite3_last_insert_rowid(m_db)
                           : *std::max_element(matched.cbegin(), matched.cend());
    return true;
}

void SQLiteConnection::runUpsert(const QString& table, const QVariantList& rows, bool truncate,
                                 const QString& reference)
{
    // A failed truncate is told by its own event first; the "sqlError" after it is the one that
    // ends the request.
    auto fail = [&](bool inTruncate) {
        if (inTruncate) {
            send(kTruncateError);
        }
        send(kError);
    };

    // Names go into the statement text, so they must be the schema's own.
    const TableSchema* entry = DatabaseSchema::find(table);
    if (!entry || !DatabaseSchema::hasColumn(table, reference)) {
        qCWarning(lcSql) << "upsert refused: unknown table or reference" << table << reference;
        fail(truncate);
        return;
    }
    QList<QVariantMap> maps;
    maps.reserve(rows.size());
    // All rows are checked before the transaction begins, so a bad row leaves the table untouched,
    // also when truncating.
    for (const QVariant& r : rows) {
        if (r.typeId() != QMetaType::QVariantMap) {
            qCWarning(lcSql) << "upsert refused: a row is not a record";
            fail(false);
            return;
        }
        const QVariantMap map = r.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (!DatabaseSchema::hasColumn(table, it.key())) {
                qCWarning(lcSql) << "upsert refused: no column" << it.key() << "in" << table;
                fail(false);
                return;
            }
        }
        maps << map;
    }

    if (truncate) {
        // Drop, re-creation and refill are one transaction: a failure leaves the table as it was.
        if (!exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            fail(true);
            return;
        }
        // Each step runs only if those before it succeeded. Dropping a table drops its indexes
        // too, so they are made again here.
        bool ok =
            exec(QStringLiteral("DROP TABLE IF EXISTS ") + quoted(table)) && exec(entry->query);
        for (const QString& indexStatement : entry->indexes) {
            ok = ok && exec(indexStatement);
        }
        if (!ok) {
            exec(QStringLiteral("ROLLBACK"));
            fail(true);
            return;
        }
        // Tells that the empty table stands, not that it is committed: a row failing later still
        // brings the old table back and ends in "sqlError".
        send(kTruncateComplete);
    } else if (maps.isEmpty()) {
        send(kComplete);
        return;
    } else if (!exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        send(kError);
        return;
    }

    // Created only after the table has been re-created, so its statements are prepared against the
    // new table.
    UpsertStatements statements(m_db, table, reference);
    qint64 lastWritten = 0;
    const int total = static_cast<int>(maps.size());
    // What shows the progress changes at most with every hundredth of the rows: the first row,
    // each hundredth and the last are reported, each before it is written.
    const int step = std::max(1, total / 100);
    for (int i = 0; i < total; ++i) {
        if (i == 0 || (i + 1) % step == 0 || i + 1 == total) {
            progress(i + 1, total);
        }
        if (!writeRow(statements, maps[i], &lastWritten)) {
            // If row 3 of 5 fails, a plain upsert keeps rows 1 and 2, while a truncating one goes
            // back to the old contents. Both answer "sqlError", so the answer alone does not tell
            // whether something was written.
            if (truncate) {
                exec(QStringLiteral("ROLLBACK"));
            } else {
                commitOrRollback();
            }
            send(kError);
            return;
        }
    }
    if (!exec(QStringLiteral("COMMIT"))) {
        exec(QStringLiteral("ROLLBACK"));
        send(kError);
        return;
    }
    // Only a truncate without rows gets here with nothing written; it leaves before maps.last(),
    // which needs a non-empty list.
    if (maps.isEmpty()) {
        send(kComplete);
        return;
    }
    const QVariant lastId = maps.last().value(QStringLiteral("id"));
    // An id given in the last row is answered as given: {id: 7} yields 7. Without one it is the id
    // that writeRow() reported, such as the new number of an inserted row.
    const qint64 id = isNoValue(lastId) ? lastWritten : lastId.toLongLong();
    send(kComplete, {{QStringLiteral("last_id"), id}});
}

// Each row is a set of conditions that must all hold, and every stored row meeting them is
// deleted. All rows are checked before the first delete.
void SQLiteConnection::runDelete(const QString& table, const QVariantList& rows)
{
    if (!DatabaseSchema::find(table)) {
        qCWarning(lcSql) << "delete refused: unknown table" << table;
        send(kError);
        return;
    }
    QList<QVariantMap> maps;
    for (const QVariant& r : rows) {
        const QVariantMap map = r.toMap();
        // A row without fields would delete the whole table.
        if (r.typeId() != QMetaType::QVariantMap || map.isEmpty()) {
            qCWarning(lcSql) << "delete refused: a row without fields";
            send(kError);
            return;
        }
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (!DatabaseSchema::hasColumn(table, it.key())) {
                qCWarning(lcSql) << "delete refused: no column" << it.key() << "in" << table;
                send(kError);
                return;
            }
        }
        maps << map;
    }
    if (maps.isEmpty()) {
        send(kComplete);
        return;
    }
    if (!exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        send(kError);
        return;
    }
    // Rows with the same keys give the same statement text, so the cache can serve them with one
    // prepared statement.
    StatementCache cache(m_db);
    for (const QVariantMap& map : std::as_const(maps)) {
        QStringList conditions;
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            // IS also matches NULL, which "=" never does: {code: null} finds the rows whose `code`
            // is NULL.
            conditions << quoted(it.key()) + QStringLiteral(" IS :") + it.key();
        }
        sqlite3_stmt* stmt =
            cache.get(QStringLiteral("DELETE FROM %1 WHERE %2")
                          .arg(quoted(table), conditions.join(QStringLiteral(" AND "))));
        bool ok = stmt != nullptr;
        for (auto it = map.constBegin(); ok && it != map.constEnd(); ++it) {
            ok = bindNamed(stmt, it.key(), it.value()) == SQLITE_OK;
        }
        // A delete that matches no row finishes with SQLITE_DONE as well and counts as success.
        ok = ok && sqlite3_step(stmt) == SQLITE_DONE;
        if (stmt) {
            sqlite3_reset(stmt);
        }
        if (!ok) {
            qCWarning(lcSql) << "delete failed:" << table << sqlite3_errmsg(m_db);
            // Deletes of the earlier rows are kept, as in a plain upsert, though the answer is
            // "sqlError".
            commitOrRollback();
            send(kError);
            return;
        }
    }
    if (!exec(QStringLiteral("COMMIT"))) {
        exec(QStringLiteral("ROLLBACK"));
        send(kError);
        return;
    }
    send(kComplete);
}

// Runs the whole group in one task on the worker. The function is moved into the answer on every
// way out, because the sink carries it to the thread where it is released.
void SQLiteConnection::runTransaction(std::function<bool(SQLiteBatch&)> work)
{
    if (!work || !exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        send(kError, {}, std::move(work));
        return;
    }
    bool ok = false;
    QVariantMap answer;
    {
        SQLiteBatch batch(m_db);
        // In force only while the work runs; left in place, it would also refuse the COMMIT and
        // ROLLBACK below.
        sqlite3_set_authorizer(m_db, refuseTransactionControl, nullptr);
        // A work function may ignore a failed statement and return true; the batch's flag still
        // turns the group into a rollback.
        ok = work(batch) && !batch.failed();
        sqlite3_set_authorizer(m_db, nullptr, nullptr);
        // Copied out because the batch ends with this block, before the transaction does.
        answer = batch.answer();
    }
    if (!ok || !exec(QStringLiteral("COMMIT"))) {
        exec(QStringLiteral("ROLLBACK"));
        send(kError, {}, std::move(work));
        return;
    }
    send(kComplete, answer, std::move(work));
}

// Brings the file up to the built-in schema by adding what it lacks: tables, columns and indexes.
// Nothing is dropped or changed. There is no surrounding transaction, so what was added before a
// failure stays, and a later run skips it and goes on from there.
void SQLiteConnection::runRepair()
{
    // Every table of the file with its columns, as the file writes them.
    QHash<QString, QStringList> existing;
    QSet<QString> indexes;
    {
        // The block ends the cache before the schema is changed, so the reading statements do not
        // outlive it.
        StatementCache cache(m_db);
        // Gives one record per column, which the loop collects under the table's name; a table
        // with three columns comes as three records.
        sqlite3_stmt* read =
            cache.get(QStringLiteral("SELECT m.name, p.name FROM main.sqlite_master AS m "
                                     "JOIN pragma_table_info(m.name) AS p "
                                     "WHERE m.type = 'table' ORDER BY m.rowid, p.cid"));
        if (!read) {
            send(kRepairError);
            return;
        }
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
            existing[Statement::columnValue(read, 0).toString()]
                << Statement::columnValue(read, 1).toString();
        }
        // The loop also stops on an error. Going on with half a list would make present tables or
        // columns look as if they were lacking.
        if (rc != SQLITE_DONE) {
            qCWarning(lcSql) << "cannot read the schema:" << sqlite3_errmsg(m_db);
            send(kRepairError);
            return;
        }
        sqlite3_stmt* readIndexes =
            cache.get(QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'index'"));
        if (!readIndexes) {
            send(kRepairError);
            return;
        }
        while ((rc = sqlite3_step(readIndexes)) == SQLITE_ROW) {
            indexes.insert(Statement::columnValue(readIndexes, 0).toString());
        }
        if (rc != SQLITE_DONE) {
            qCWarning(lcSql) << "cannot read the indexes:" << sqlite3_errmsg(m_db);
            send(kRepairError);
            return;
        }
    }
    for (const TableSchema& entry : DatabaseSchema::_tables()) {
        const auto found = existing.constFind(entry.table);
        if (found == existing.constEnd()) {
            if (!exec(entry.query)) {
                send(kRepairError);
                return;
            }
        } else {
            // SQLite puts an added column last and accepts only some definitions: no PRIMARY KEY
            // or UNIQUE, and NOT NULL only with a default that is not null. A column added to the
            // schema has to keep to this, or the repair of older files fails here.
            for (const QString& definition : DatabaseSchema::columnDefinitions(entry.query)) {
                if (found->contains(DatabaseSchema::columnName(definition))) {
                    continue;
                }
                if (!exec(QStringLiteral("ALTER TABLE ") + entry.table +
                          QStringLiteral(" ADD COLUMN ") + definition + QLatin1Char(';'))) {
                    send(kRepairError);
                    return;
                }
            }
        }
        // Indexes after the columns they cover; one of the same name already there is kept.
        for (const QString& statement : entry.indexes) {
            // The comparison is by name alone, so an index whose definition changes needs a new
            // name to reach existing files.
            if (!indexes.contains(DatabaseSchema::indexName(statement)) && !exec(statement)) {
                send(kRepairError);
                return;
            }
        }
    }
    send(kRepairComplete);
}

/*
 * Wraps one SQLite connection behind two calls: query collects rows into maps and run executes a
 * statement and gives a rowid. open has to succeed first, as it creates the connection, the tables
 * and any columns an older file lacks. Both calls prepare the SQL, bind the values through
 * bindAll, step and finalize. Failures leave their text in m_lastError, which a later success does
 * not clear.
 */
#include "SimStore.h"

#include <sqlite3.h>

namespace {

// Runs at every open, so each statement must leave an existing file as it is. SQLite creates
// sqlite_sequence with the first AUTOINCREMENT table, hence the partner lines come last. In a new
// file the INSERT sets seq to 1000 and the first partner gets id 1001; a file already at 1007 is
// changed by neither line and goes on with 1008.
const char* const kSchema = R"(
CREATE TABLE IF NOT EXISTS requests (
  id INTEGER PRIMARY KEY AUTOINCREMENT, received_at TEXT, method TEXT, action TEXT,
  sub_action TEXT, sess TEXT, device_id TEXT, query TEXT, raw_query TEXT, user_agent TEXT,
  fields TEXT, fault TEXT, reply_status INTEGER, reply_error INTEGER);
CREATE TABLE IF NOT EXISTS records (
  id INTEGER PRIMARY KEY AUTOINCREMENT, record_set TEXT, device_id TEXT, record_key TEXT,
  local_id INTEGER, remote_id INTEGER, received_count INTEGER, first_at TEXT, last_at TEXT,
  row_json TEXT, UNIQUE(record_set, device_id, record_key));
CREATE TABLE IF NOT EXISTS pushes (
  id INTEGER PRIMARY KEY AUTOINCREMENT, request_id INTEGER, record_set TEXT, device_id TEXT,
  local_id INTEGER, remote_id INTEGER, acked INTEGER, reason TEXT, received_at TEXT,
  row_json TEXT);
CREATE TABLE IF NOT EXISTS fiscal_requests (
  id INTEGER PRIMARY KEY AUTOINCREMENT, request_id INTEGER, received_at TEXT, device_id TEXT,
  invoice_key TEXT, subsequent_submit INTEGER, data_json TEXT, eor TEXT, error_code TEXT,
  error_msg TEXT, error_uuid TEXT, repeated INTEGER);
CREATE TABLE IF NOT EXISTS moneta_log (
  id INTEGER PRIMARY KEY AUTOINCREMENT, request_id INTEGER, received_at TEXT, sub_action TEXT,
  transaction_id TEXT, data_json TEXT, reply_json TEXT);
CREATE TABLE IF NOT EXISTS partners (
  id INTEGER PRIMARY KEY AUTOINCREMENT, sync_key TEXT UNIQUE, sync_last_change TEXT,
  row_json TEXT);
-- Back-office ids start above 1000, so that they never look like a device's local ids.
INSERT INTO sqlite_sequence (name, seq) SELECT 'partners', 1000
  WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'partners');
UPDATE sqlite_sequence SET seq = 1000 WHERE name = 'partners' AND seq < 1000;
)";

} // namespace

// sqlite3_open usually leaves a handle even when it fails, so this also closes a connection that
// open() reported as unusable.
SimStore::~SimStore()
{
    if (m_db) {
        sqlite3_close(m_db);
    }
}

// Takes several statements in one string, which query and run do not, but binds no values. SQLite
// allocates the message, so it must go back through sqlite3_free, which accepts null.
bool SimStore::exec(const char* sql)
{
    char* msg = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        m_lastError = QString::fromUtf8(msg ? msg : "sqlite error");
        sqlite3_free(msg);
        return false;
    }
    return true;
}

bool SimStore::open(const QString& path, QString& error)
{
    m_path = path;
    if (sqlite3_open(path.toUtf8().constData(), &m_db) != SQLITE_OK) {
        error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    // Waits up to 2000 ms for a lock held by another connection before giving up as busy. Set
    // ahead of the statements below, since they may need the lock themselves.
    sqlite3_busy_timeout(m_db, 2000);
    // WAL lets tests read the file while the simulator writes.
    if (!exec("PRAGMA journal_mode=WAL;") || !exec(kSchema) || !addMissingColumns()) {
        error = m_lastError;
        return false;
    }
    return true;
}

bool SimStore::addMissingColumns()
{
    // A file kept from an older simulator lacks the columns added to the request log since.
    QStringList have;
    // table_info gives one row per column of the table. CREATE TABLE IF NOT EXISTS never alters a
    // table that exists, so this comparison is what brings an old one up to date; in a new file
    // both columns are found and nothing runs.
    for (const QVariantMap& c : query(QStringLiteral("PRAGMA table_info(requests)"))) {
        have << c.value(QStringLiteral("name")).toString();
    }
    for (const char* column : {"raw_query", "user_agent"}) {
        if (!have.contains(QLatin1String(column)) &&
            !exec(QByteArray("ALTER TABLE requests ADD COLUMN ") + column + " TEXT;")) {
            return false;
        }
    }
    return true;
}

namespace {

bool bindAll(sqlite3_stmt* st, const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values.at(i);
        int rc = SQLITE_OK;
        // SQLite numbers its parameters from 1, the list from 0.
        const int idx = i + 1;
        if (v.isNull() || !v.isValid()) {
            rc = sqlite3_bind_null(st, idx);
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
                   v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::ULongLong ||
                   v.typeId() == QMetaType::Bool) {
            rc = sqlite3_bind_int64(st, idx, v.toLongLong());
        } else if (v.typeId() == QMetaType::Double) {
            rc = sqlite3_bind_double(st, idx, v.toDouble());
        } else {
            // Strings and all remaining types are stored as text. SQLITE_TRANSIENT makes SQLite
            // copy the bytes, which is needed because this buffer dies at the end of the block,
            // before the statement is stepped.
            const QByteArray text = v.toString().toUtf8();
            rc = sqlite3_bind_text(st, idx, text.constData(), static_cast<int>(text.size()),
                                   SQLITE_TRANSIENT);
        }
        // More values than placeholders fail here as out of range; with fewer, the placeholders
        // left over stay NULL.
        if (rc != SQLITE_OK) {
            return false;
        }
    }
    return true;
}

} // namespace

// An empty list can mean no match or a failure. Two result columns of the same name collapse into
// one entry, the later winning, so joins need aliases.
QList<QVariantMap> SimStore::query(const QString& sql, const QVariantList& values)
{
    QList<QVariantMap> rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK ||
        !bindAll(st, values)) {
        m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(st);
        return rows;
    }
    int rc = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariantMap row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const QString name = QString::fromUtf8(sqlite3_column_name(st, c));
            // The type is that of the stored value, not of the declared column, so one column can
            // give different QVariant types from row to row.
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                row.insert(name, static_cast<qlonglong>(sqlite3_column_int64(st, c)));
                break;
            case SQLITE_FLOAT:
                row.insert(name, sqlite3_column_double(st, c));
                break;
            case SQLITE_NULL:
                row.insert(name, QVariant());
                break;
            default:
                row.insert(name, QString::fromUtf8(
                                     reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                     sqlite3_column_bytes(st, c)));
            }
        }
        rows << row;
    }
    // The rows read before the error are still returned, so a partial result is possible.
    if (rc != SQLITE_DONE) {
        m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
    }
    sqlite3_finalize(st);
    return rows;
}

qint64 SimStore::run(const QString& sql, const QVariantList& values)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK ||
        !bindAll(st, values)) {
        m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(st);
        return -1;
    }
    // One step completes an INSERT, UPDATE or DELETE. A statement that returns rows also counts as
    // success, with its rows discarded.
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
        return -1;
    }
    // An UPDATE or DELETE does not change this value, so after one of those it is still the rowid
    // of an earlier insert and says only that the call did not fail.
    return sqlite3_last_insert_rowid(m_db);
}

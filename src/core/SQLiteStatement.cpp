/*
 * Turns SQL text and Qt values into SQLite statements, and result rows back into QVariants. A
 * one-off run goes through prepareOne, then runPrepared, which has bindAll fill the parameters,
 * steps the statement and copies each cell out with columnValue, and last the finalize. A
 * statement that its owner keeps goes straight to runPrepared or runPreparedRows and must be reset
 * before it is bound again; Cache::get does that reset itself. Failures to prepare, to find a
 * named value or to step are logged and come back as nullptr, false or nullopt, so an empty list
 * means success without rows.
 */
#include "core/SQLiteStatement.h"

#include "core/NumberText.h"

#include <QLoggingCategory>

#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcSql)

SQLiteStatement::Cache::~Cache()
{
    // The statements belong to the cache, so it has to go before its connection is closed:
    // sqlite3_close refuses while statements are unfinalized.
    for (sqlite3_stmt* s : std::as_const(m_statements)) {
        sqlite3_finalize(s);
    }
}

// The key is the exact SQL text, so two spellings of one statement are prepared separately. The
// pointer stays owned by the cache; a caller must not finalize it.
sqlite3_stmt* SQLiteStatement::Cache::get(const QString& sql)
{
    if (sqlite3_stmt* s = m_statements.value(sql)) {
        // SQLite refuses to bind to a statement that is still mid-run, and a reset alone keeps the
        // old bindings, so a parameter left unbound would carry over the previous row's value.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return s;
    }
    sqlite3_stmt* s = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, utf8.constData(), static_cast<int>(utf8.size()), &s, nullptr) !=
        SQLITE_OK) {
        // Nothing is inserted on failure, so the next call with this text tries to prepare it
        // again.
        qCWarning(lcSql) << "prepare failed:" << sqlite3_errmsg(m_db);
        sqlite3_finalize(s);
        return nullptr;
    }
    m_statements.insert(sql, s);
    return s;
}

QString SQLiteStatement::quoted(const QString& identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

// Text is compared first, then read as a number: "0" and "0.0" name no row, "7" and "abc" do.
// "new" matches in lower case only.
bool SQLiteStatement::isNoValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        return true;
    }
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text.isEmpty() || text == QLatin1String("new")) {
            return true;
        }
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok && number == 0;
    }
    // A false bool converts to 0 and so counts as no value; a type that does not convert to a
    // number leaves `ok` false and counts as a value.
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && number == 0;
}

int SQLiteStatement::bindValue(sqlite3_stmt* stmt, int index, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        return sqlite3_bind_null(stmt, index);
    }
    const QByteArray text = NumberText::fromVariant(value).toUtf8();
    // SQLite takes a null pointer as NULL, hence "" for a text without data. SQLITE_TRANSIENT
    // makes it copy the bytes, which is needed because `text` ends with this call.
    return sqlite3_bind_text(stmt, index, text.isNull() ? "" : text.constData(),
                             static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

int SQLiteStatement::bindForColumn(sqlite3_stmt* stmt, int index, const QVariant& value,
                                   bool numberColumn, QByteArray& keep)
{
    if (!value.isValid() || value.isNull()) {
        return sqlite3_bind_null(stmt, index);
    }
    // The 64-bit unsigned type is not among the cases and goes in as text: cast to a signed
    // integer, its upper half would turn negative.
    if (numberColumn) {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Long:
        case QMetaType::UInt:
        case QMetaType::UShort:
            return sqlite3_bind_int64(stmt, index, value.toLongLong());
        case QMetaType::Bool:
            return sqlite3_bind_int64(stmt, index, value.toBool() ? 1 : 0);
        case QMetaType::Double:
        case QMetaType::Float: {
            constexpr double kExactWhole = 9007199254740992.0; // 2^53
            const double v = value.toDouble();
            // 3.0 is bound as the integer 3 and 2.5 as a double below. From 2^53 on a double can
            // no longer tell neighbouring whole numbers apart, so those take the text path, as do
            // infinities and NaN.
            if (std::isfinite(v) && std::trunc(v) == v && std::fabs(v) < kExactWhole) {
                return sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(v));
            }
            if (std::isfinite(v) && std::trunc(v) != v) {
                return sqlite3_bind_double(stmt, index, v);
            }
            break;
        }
        default:
            break;
        }
    }
    // SQLITE_STATIC saves the copy, so SQLite reads straight from `keep`. Each parameter needs its
    // own: using one again would pull the bytes from under the earlier binding.
    keep = NumberText::fromVariant(value).toUtf8();
    return sqlite3_bind_text(stmt, index, keep.isNull() ? "" : keep.constData(),
                             static_cast<int>(keep.size()), SQLITE_STATIC);
}

// Goes by the type of the stored cell, not the column's declared type, so one column can yield
// different types from row to row. Text and blobs are copied with their explicit length, so they
// outlive the next step and keep embedded zero bytes.
QVariant SQLiteStatement::columnValue(sqlite3_stmt* stmt, int col)
{
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qint64>(sqlite3_column_int64(stmt, col)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, col));
    case SQLITE_TEXT:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)),
                              sqlite3_column_bytes(stmt, col)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, col)),
                                   sqlite3_column_bytes(stmt, col)));
    // NULL becomes an invalid QVariant, which the bind functions turn into NULL again.
    default:
        return QVariant();
    }
}

sqlite3_stmt* SQLiteStatement::prepareOne(sqlite3* db, const QString& statement)
{
    const QByteArray utf8 = statement.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    // Text that is empty or only a comment prepares without error but yields no statement, so
    // `stmt` is checked as well.
    if (sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &stmt, &tail) !=
            SQLITE_OK ||
        !stmt) {
        qCWarning(lcSql) << "query failed:" << statement.left(120) << sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
        return nullptr;
    }
    // A second statement in the text would be silently skipped; refuse it instead.
    if (tail && *tail) {
        sqlite3_stmt* next = nullptr;
        // Preparing the rest tells harmless leftovers from a statement: after "SELECT 1; " only a
        // blank remains and `next` stays null, while "SELECT 1; SELECT 2" yields one and is
        // refused. `tail` points into `utf8`, which must still be alive here.
        const int rc = sqlite3_prepare_v2(db, tail, -1, &next, nullptr);
        if (rc != SQLITE_OK || next) {
            qCWarning(lcSql) << "query holds more than one statement:" << statement.left(120);
            sqlite3_finalize(next);
            sqlite3_finalize(stmt);
            return nullptr;
        }
    }
    return stmt;
}

bool SQLiteStatement::bindAll(sqlite3_stmt* stmt, const QVariantMap& values)
{
    const int count = sqlite3_bind_parameter_count(stmt);
    // SQLite numbers parameters from 1. The name includes its prefix, so for ":id" the key "id" is
    // looked up first, then ":id". A plain "?" has no name and is refused; values that the
    // statement does not name are ignored.
    for (int i = 1; i <= count; ++i) {
        const char* rawName = sqlite3_bind_parameter_name(stmt, i);
        const QString name = rawName ? QString::fromUtf8(rawName) : QString();
        const QString key = name.mid(1);
        if (name.isEmpty() || (!values.contains(key) && !values.contains(name))) {
            qCWarning(lcSql) << "no value for parameter" << i << name;
            return false;
        }
        bindValue(stmt, i, values.contains(key) ? values.value(key) : values.value(name));
    }
    return true;
}

// Rows are maps, so of two result columns with the same name only the later one remains; an alias
// in the SQL keeps both.
std::optional<QVariantList> SQLiteStatement::runPrepared(sqlite3* db, sqlite3_stmt* stmt,
                                                         const QVariantMap& values)
{
    if (!bindAll(stmt, values)) {
        return std::nullopt;
    }
    QVariantList data;
    int columns = -1;
    QStringList names;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // Read after the first step: a statement prepared earlier may have been prepared again
        // for a changed schema, with other columns.
        if (columns < 0) {
            columns = sqlite3_column_count(stmt);
            for (int c = 0; c < columns; ++c) {
                names << QString::fromUtf8(sqlite3_column_name(stmt, c));
            }
        }
        QVariantMap row;
        for (int c = 0; c < columns; ++c) {
            row.insert(names.at(c), columnValue(stmt, c));
        }
        data.append(row);
    }
    // An error can also come after some rows, such as a lock or a failed constraint; the rows read
    // so far are then dropped rather than returned as a partial result.
    if (rc != SQLITE_DONE) {
        qCWarning(lcSql) << "query failed:" << QString::fromUtf8(sqlite3_sql(stmt)).left(120)
                         << sqlite3_errmsg(db);
        return std::nullopt;
    }
    return data;
}

std::optional<QVariantList> SQLiteStatement::runPreparedRows(sqlite3* db, sqlite3_stmt* stmt,
                                                             const QVariantMap& values,
                                                             QStringList* columns)
{
    if (!bindAll(stmt, values)) {
        return std::nullopt;
    }
    QVariantList data;
    int rc = SQLITE_OK;
    const int count = sqlite3_column_count(stmt);
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(count);
        for (int c = 0; c < count; ++c) {
            row.append(columnValue(stmt, c));
        }
        // The explicit QVariant keeps the row as one element; appending the bare list would add
        // its values to `data` one by one.
        data.append(QVariant(std::move(row)));
    }
    // Returning here leaves `columns` as the caller passed it; it is filled only on success, also
    // when there are no rows.
    if (rc != SQLITE_DONE) {
        qCWarning(lcSql) << "query failed:" << QString::fromUtf8(sqlite3_sql(stmt)).left(120)
                         << sqlite3_errmsg(db);
        return std::nullopt;
    }
    // Named once stepped: a statement the engine prepared again names its columns anew.
    columns->clear();
    for (int c = 0; c < count; ++c) {
        *columns << QString::fromUtf8(sqlite3_column_name(stmt, c));
    }
    return data;
}

std::optional<QVariantList> SQLiteStatement::run(sqlite3* db, const QString& statement,
                                                 const QVariantMap& values)
{
    sqlite3_stmt* stmt = prepareOne(db, statement);
    if (!stmt) {
        return std::nullopt;
    }
    std::optional<QVariantList> data = runPrepared(db, stmt, values);
    // Finalized on success and failure alike. The rows hold copies, and the error text has been
    // logged before this point.
    sqlite3_finalize(stmt);
    return data;
}

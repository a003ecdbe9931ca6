/*
 * Gives tests their own SQLite connection beside the application's database layer. Queries go
 * through prepare() and other statements through exec(); both fail if the database did not open,
 * and m_error holds SQLite's message. rows() and column() pass a failed prepare on as nullopt,
 * while texts() and execOrFail() turn failures into test failures.
 */
#include "RawSqlite.h"

#include "platform/AppPaths.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

RawSqlite::RawSqlite() : RawSqlite(AppPaths::filePath("data.db"), Mode::ReadWrite, 5000) {}

RawSqlite::RawSqlite(const QString& path, Mode mode, int busyTimeoutMs)
{
    // Read-only mode does not create a missing file, so opening one fails; read-write mode creates
    // it.
    const int flags =
        mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    m_open = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr) == SQLITE_OK;
    if (!m_open) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return;
    }
    // Lets a statement wait for a lock held by another connection instead of failing at once as
    // busy.
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
}

RawSqlite::~RawSqlite()
{
    sqlite3_close(m_db);
}

sqlite3_stmt* RawSqlite::prepare(const QString& sql)
{
    if (!m_open) {
        return nullptr;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(st);
        return nullptr;
    }
    return st;
}

namespace {

// Every value is read as text, so the integer 7 comes back as "7". NULL gives an invalid QVariant,
// which keeps it apart from an empty string.
QVariant textAt(sqlite3_stmt* st, int c)
{
    const auto* text = sqlite3_column_text(st, c);
    return text ? QVariant(QString::fromUtf8(reinterpret_cast<const char*>(text))) : QVariant();
}

} // namespace

std::optional<QList<QVariantMap>> RawSqlite::rows(const QString& sql)
{
    sqlite3_stmt* st = prepare(sql);
    if (!st) {
        return std::nullopt;
    }
    QList<QVariantMap> out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        QVariantMap row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            // Rows are keyed by column name, so of two columns with the same name the later one
            // wins; give them aliases in a join.
            row.insert(QString::fromUtf8(sqlite3_column_name(st, c)), textAt(st, c));
        }
        out << row;
    }
    sqlite3_finalize(st);
    return out;
}

std::optional<QVariantList> RawSqlite::column(const QString& sql)
{
    sqlite3_stmt* st = prepare(sql);
    if (!st) {
        return std::nullopt;
    }
    QVariantList out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        out << textAt(st, 0);
    }
    sqlite3_finalize(st);
    return out;
}

bool RawSqlite::exec(const QString& sql)
{
    if (!m_open) {
        return false;
    }
    char* err = nullptr;
    const bool ok =
        sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) == SQLITE_OK;
    if (!ok) {
        m_error = QString::fromUtf8(err ? err : sqlite3_errmsg(m_db));
    }
    sqlite3_free(err);
    return ok;
}

bool RawSqlite::refuseInserts(const QString& table, int times)
{
    // The trigger lowers n on each refusal, and RAISE(FAIL) keeps that change although the insert
    // fails; ABORT would undo it and the refusals would never end. With times 2, two inserts are
    // refused and the third succeeds. A negative count never reaches 0, so it refuses every
    // insert. A second call on the same database returns false, because the refusals table already
    // exists.
    return exec(
        QStringLiteral("CREATE TABLE refusals (n INTEGER); INSERT INTO refusals VALUES (%1);"
                       "CREATE TRIGGER refuse_%2 BEFORE INSERT ON %2 "
                       "WHEN (SELECT n FROM refusals) != 0 BEGIN "
                       "UPDATE refusals SET n = n - 1; SELECT RAISE(FAIL, 'refused'); "
                       "END;")
            .arg(times)
            .arg(table));
}

void RawSqlite::execOrFail(const QString& sql)
{
    // A failed ASSERT leaves only this function; the calling test carries on.
    ASSERT_TRUE(exec(sql)) << m_error.toStdString();
}

QStringList RawSqlite::texts(const QString& sql)
{
    const std::optional<QVariantList> values = column(sql);
    EXPECT_TRUE(values.has_value()) << m_error.toStdString();
    QStringList out;
    for (const QVariant& v : values.value_or(QVariantList())) {
        // NULL is spelled out so that it differs from an empty text in comparisons.
        out << (v.isValid() ? v.toString() : QStringLiteral("<null>"));
    }
    return out;
}

QStringList RawSqlite::columnsOf(const QString& table)
{
    return texts(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table));
}

int RawSqlite::schemaVersion()
{
    // SQLite changes this number whenever the schema changes, so two readings show whether it did.
    // A failed query gives 0 along with a test failure.
    return texts(QStringLiteral("PRAGMA schema_version")).value(0).toInt();
}

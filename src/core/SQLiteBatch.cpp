/*
 * Runs the statements of one open transaction and remembers whether one of them failed. Queries
 * and inserts share that failure flag: once it is set, both return nothing without touching the
 * database. The flag and the answer params are read by the connection after the work has returned,
 * to choose between commit and rollback. Beginning and ending the transaction is not done here.
 */
#include "core/SQLiteBatch.h"

#include "core/DatabaseSchema.h"
#include "core/SQLiteStatement.h"

#include <QLoggingCategory>
#include <QStringList>
#include <QVarLengthArray>

Q_DECLARE_LOGGING_CATEGORY(lcSql)

struct SQLiteBatch::Private
{
    explicit Private(sqlite3* handle) : db(handle), cache(handle) {}

    // Sets the lasting flag and gives the empty result in one step, so a failure path can simply
    // return it.
    std::nullopt_t fail()
    {
        failed = true;
        return std::nullopt;
    }

    sqlite3* db;
    SQLiteStatement::Cache cache;
    QVariantMap answer;
    bool failed = false;
};

SQLiteBatch::SQLiteBatch(sqlite3* db) : d(std::make_unique<Private>(db)) {}

SQLiteBatch::~SQLiteBatch() = default;

std::optional<QVariantList> SQLiteBatch::query(const QString& statement, const QVariantMap& values)
{
    if (d->failed) {
        return std::nullopt;
    }
    std::optional<QVariantList> rows = SQLiteStatement::run(d->db, statement, values);
    if (!rows) {
        return d->fail();
    }
    return rows;
}

// Works in two passes: the first checks all rows, the second writes them. A bad key in the last
// row is thus found before the first row is written. An empty list gives an empty list of ids and
// is not a failure.
std::optional<QList<qint64>> SQLiteBatch::insert(const QString& table, const QVariantList& rows)
{
    if (d->failed) {
        return std::nullopt;
    }
    // Names go into the statement text, so they must be the schema's own.
    if (!DatabaseSchema::find(table)) {
        qCWarning(lcSql) << "insert refused: unknown table" << table;
        return d->fail();
    }
    QList<QVariantMap> maps;
    maps.reserve(rows.size());
    for (const QVariant& r : rows) {
        if (r.typeId() != QMetaType::QVariantMap) {
            qCWarning(lcSql) << "insert refused: a row of" << table << "is not a record";
            return d->fail();
        }
        const QVariantMap map = r.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (!DatabaseSchema::hasColumn(table, it.key())) {
                qCWarning(lcSql) << "insert refused: no column" << it.key() << "in" << table;
                return d->fail();
            }
        }
        maps << map;
    }

    QList<qint64> ids;
    ids.reserve(maps.size());
    // Rows mostly carry the same members: the statement of the row before is used again
    // without its text being made and looked up anew.
    QStringList lastNames;
    sqlite3_stmt* stmt = nullptr;
    QList<bool> numbers;
    QStringList names;
    QVariantList values;
    QVarLengthArray<QByteArray, 24> texts;
    for (const QVariantMap& map : std::as_const(maps)) {
        names.clear();
        values.clear();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            // Leaving the column out lets SQLite number the row: {id: "new", name: "A"} is written
            // with `name` alone. A row holding nothing but such an id has no columns left and is
            // refused below.
            if (it.key() == QLatin1String("id") && SQLiteStatement::isNoValue(it.value())) {
                continue;
            }
            names << it.key();
            values << it.value();
        }
        if (names.isEmpty()) {
            qCWarning(lcSql) << "insert refused: nothing to write into" << table;
            return d->fail();
        }
        // The map is sorted by key, so rows with the same members give the same name list whatever
        // order they were filled in. A row with other members, or the first one, builds the text
        // and the number flags again.
        if (!stmt || names != lastNames) {
            QStringList quotedNames, params;
            numbers.clear();
            for (const QString& name : std::as_const(names)) {
                quotedNames << SQLiteStatement::quoted(name);
                params << QStringLiteral("?");
                numbers << DatabaseSchema::storesNumbers(table, name);
            }
            stmt = d->cache.get(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(SQLiteStatement::quoted(table),
                                         quotedNames.join(QLatin1Char(',')),
                                         params.join(QLatin1Char(','))));
            if (!stmt) {
                return d->fail();
            }
            lastNames = names;
        }
        // The texts bound stay here until the step.
        texts.resize(values.size());
        for (int i = 0; i < values.size(); ++i) {
            if (SQLiteStatement::bindForColumn(stmt, i + 1, values[i], numbers[i], texts[i]) !=
                SQLITE_OK) {
                return d->fail();
            }
        }
        const int rc = sqlite3_step(stmt);
        // The reset makes the statement ready for the next row. It comes before the error check,
        // so it happens on failure too, and SQLite still reports the step's error afterwards.
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE) {
            qCWarning(lcSql) << "insert failed:" << table << sqlite3_errmsg(d->db);
            return d->fail();
        }
        // Read straight after the step, since the next insert on this connection overwrites it.
        ids << sqlite3_last_insert_rowid(d->db);
    }
    return ids;
}

qint64 SQLiteBatch::lastInsertId() const
{
    return sqlite3_last_insert_rowid(d->db);
}

void SQLiteBatch::setAnswer(const QVariantMap& params)
{
    d->answer = params;
}

const QVariantMap& SQLiteBatch::answer() const
{
    return d->answer;
}

bool SQLiteBatch::failed() const
{
    return d->failed;
}

/*
 * Drives the SQLite layer on a real data.db in a temporary directory and mostly checks the outcome
 * through a second, raw connection. The layer answers by events: run() records those of one
 * object's dispatcher, waits for a final one and returns them in order as an Answer, on which
 * query() and upsert() build. The recorder has to exist before the call, because some calls answer
 * before they return. The SQLiteTest fixture creates the tables through _repairTables, while the
 * SQLiteOpen tests start without a file.
 */
#include "core/SQLite.h"
#include "core/NumberText.h"
#include "support/RawSqlite.h"

#include "platform/AppPaths.h"

#include "support/EventLoop.h"
#include "support/TempDataDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace {

// Every event type used here is recorded, not just the expected ones, so comparing the full list
// of types also shows that no unexpected event came before the final one.
const QStringList kAllEvents = {"sqlComplete",         "sqlError",         "sqlProgress",
                                "sqlTruncateComplete", "sqlTruncateError", "sqlRepairComplete",
                                "sqlRepairError"};

// Builds one record for a list of rows. A name given twice keeps its last value, since insert
// replaces.
QVariantMap row(std::initializer_list<std::pair<QString, QVariant>> fields)
{
    QVariantMap m;
    for (const auto& f : fields) {
        m.insert(f.first, f.second);
    }
    return m;
}

// The events of one call on `db`, up to and including its final one.
struct Answer
{
    QStringList types;
    QList<CustomEvent> events;
    // True when at least one event arrived before the call itself returned.
    bool withinCall = false;
    // last() needs at least one event. final() also works without any and then gives an empty
    // string, so check it, or the types, before reading last().
    const CustomEvent& last() const { return events.last(); }
    QString final() const { return types.isEmpty() ? QString() : types.last(); }
};

// Makes one call and collects its events. Calls that end in other events, such as a repair, must
// pass their own `finals`; otherwise the wait is for something that never comes.
Answer run(const std::shared_ptr<SQLite>& db, const std::function<void()>& call,
           const QStringList& finals = {"sqlComplete", "sqlError"})
{
    EventRecorder rec(db->dispatcher(), kAllEvents);
    call();
    Answer a;
    // Read before waitFor, so it can only see events delivered during the call.
    a.withinCall = !rec.events().isEmpty();
    // The result is not checked here: if no final event came, final() shows it and the caller's
    // expectation fails.
    rec.waitFor(finals);
    a.events = rec.events();
    a.types = rec.types();
    return a;
}

// A query that must succeed. If it fails, the test is marked as failed and the list is empty,
// which is why callers read rows with value(0) and not by index.
QVariantList query(const std::shared_ptr<SQLite>& db, const QString& sql,
                   const QVariantMap& values = {})
{
    const Answer a = run(db, [&] { db->_sqlQuery(sql, values); });
    EXPECT_EQ(a.final(), "sqlComplete") << sql.toStdString();
    return a.events.isEmpty() ? QVariantList() : a.last().params().value("data").toList();
}

// Upserts rows, matched by the `reference` column. An empty mode leaves other rows alone;
// "truncate" replaces the table's whole content.
Answer upsert(const std::shared_ptr<SQLite>& db, const QString& table, const QVariantList& rows,
              const QString& mode = {}, const QString& reference = QStringLiteral("id"))
{
    return run(db, [&] { db->_sqlAutoInsert(table, rows, mode, reference); });
}

class SQLiteTest : public ::testing::Test
{
protected:
    // An assertion that fails here keeps the test body from running, so no test works on a file
    // without tables.
    void SetUp() override
    {
        db = SQLite::create();
        const Answer a =
            run(db, [&] { db->_repairTables(); }, {"sqlRepairComplete", "sqlRepairError"});
        ASSERT_EQ(a.final(), "sqlRepairComplete");
    }

    // Declared before db and therefore destroyed after it: the fixture lets go of its connection
    // before the directory goes away.
    TempDataDir dir;
    std::shared_ptr<SQLite> db;
};

} // namespace

TEST(SQLiteOpen, FirstCallAnswersAfterTheCallOnceTheFileIsCreated)
{
    TempDataDir dir;
    auto db = SQLite::create();
    const QString file = dir.file("data.db");
    // Creating the object does not touch the disk; the first operation creates the file.
    EXPECT_FALSE(QFile::exists(file));
    const Answer a =
        run(db, [&] { db->_sqlQuery("SELECT 1 AS one, 1.5 AS r, 'x' AS t, NULL AS n"); });
    EXPECT_FALSE(a.withinCall);
    ASSERT_EQ(a.types, QStringList({"sqlComplete"}));
    EXPECT_TRUE(QFile::exists(file));
    const QVariantMap r = a.last().params()["data"].toList().value(0).toMap();
    // Values arrive with the type SQLite gave them: whole numbers as 64-bit integers, the others
    // as double or text.
    EXPECT_EQ(r["one"].typeId(), QMetaType::LongLong);
    EXPECT_EQ(r["one"].toLongLong(), 1);
    EXPECT_EQ(r["r"].typeId(), QMetaType::Double);
    EXPECT_EQ(r["t"].typeId(), QMetaType::QString);
    // A NULL column is present in the row with an invalid value, so it can be told from a column
    // that was not selected.
    EXPECT_TRUE(r.contains("n"));
    EXPECT_FALSE(r["n"].isValid());

    // Full durability and waiting for other connections are set on every connection.
    const QVariantList mode = query(db, "PRAGMA journal_mode");
    EXPECT_EQ(mode.value(0).toMap().value("journal_mode").toString(), "wal");
    // In SQLite 2 means FULL for this setting. It belongs to the connection and not to the file,
    // so it has to be asked through the layer; a raw connection would report its own.
    EXPECT_EQ(query(db, "PRAGMA synchronous").value(0).toMap().value("synchronous").toInt(), 2);
    EXPECT_GT(query(db, "PRAGMA busy_timeout").value(0).toMap().value("timeout").toInt(), 0);
}

TEST(SQLiteOpen, AFileThatCannotBeOpenedFailsTheOperationAndTheNextCallOpensAgain)
{
    TempDataDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("data.db")); // a directory where the file should be
    auto db = SQLite::create();
    EXPECT_EQ(run(db, [&] { db->_sqlQuery("SELECT 1"); }).types, QStringList({"sqlError"}));
    // Even an upsert without rows fails here: the file has to be opened first, and only then does
    // the empty list count as done.
    EXPECT_EQ(run(db, [&] { db->_sqlAutoInsert("articles", {}); }).types,
              QStringList({"sqlError"}));
    EXPECT_EQ(run(db, [&] { db->_repairTables(); }, {"sqlRepairComplete", "sqlRepairError"}).types,
              QStringList({"sqlRepairError"}));

    ASSERT_TRUE(QDir(dir.path()).rmdir("data.db"));
    // The failed open is not remembered. The same object tries again on its next call and works
    // once the directory is out of the way.
    EXPECT_EQ(run(db, [&] { db->_sqlQuery("SELECT 1"); }).types, QStringList({"sqlComplete"}));
}

TEST_F(SQLiteTest, QueryAnswersAnEmptyListForNoMatchesAndForStatementsWithoutRows)
{
    for (const QString& sql : {QStringLiteral("SELECT * FROM articles WHERE id = :id"),
                               QStringLiteral("DELETE FROM articles WHERE id = :id")}) {
        const Answer a = run(db, [&] { db->_sqlQuery(sql, {{"id", 5}}); });
        ASSERT_EQ(a.types, QStringList({"sqlComplete"})) << sql.toStdString();
        EXPECT_FALSE(a.withinCall);
        const QVariant data = a.last().params().value("data");
        // The type is checked first because toList() on a missing value would also give an empty
        // list.
        EXPECT_EQ(data.typeId(), QMetaType::QVariantList);
        EXPECT_TRUE(data.toList().isEmpty());
    }
}

TEST_F(SQLiteTest, ARepeatedQuerySeesTheSchemaAsItIsNow)
{
    // The same text asked again after another connection changed the table: its rows carry
    // the table's columns of now, and a table gone is an error, not stale rows.
    RawSqlite raw;
    raw.execOrFail("INSERT INTO positions (id, title) VALUES (1, 'Terasa')");
    const QString sql = "SELECT * FROM positions WHERE id = :id";
    // The first run comes before the change, so the object has already seen this exact text when
    // the table gains a column under it.
    EXPECT_FALSE(query(db, sql, {{"id", 1}}).value(0).toMap().contains("extra"));
    raw.execOrFail("ALTER TABLE positions ADD COLUMN extra TEXT DEFAULT 'x'");
    EXPECT_EQ(query(db, sql, {{"id", 1}}).value(0).toMap().value("extra"), "x");
    raw.execOrFail("DROP TABLE positions");
    // With the table gone, the text that succeeded twice has to fail.
    EXPECT_EQ(run(db, [&] { db->_sqlQuery(sql, {{"id", 1}}); }).final(), "sqlError");
}

TEST_F(SQLiteTest, QueryBindsEveryValueAsTextThatTheColumnTypeConverts)
{
    // The values are deliberately of other kinds than their columns: a number for the text column
    // code, a text for the integer column vat_id. The title holds a quote and a backslash, which
    // must pass through binding untouched.
    query(db,
          "INSERT INTO articles (id, code, price, vat_id, title) "
          "VALUES (:id, :code, :price, :vat, :title)",
          {{"id", 7}, {"code", 12}, {"price", 100000.0}, {"vat", "3"}, {"title", "O'Brien\\"}});
    const QVariantMap r =
        query(db,
              "SELECT typeof(id) AS ti, typeof(code) AS tc, code, typeof(price) AS tp, price, "
              "typeof(vat_id) AS tv, title FROM articles WHERE id = :id",
              {{"id", "7"}})
            .value(0)
            .toMap();
    // What counts is the type in the file: each value was bound as text and took on the type of
    // its column. The id given as "7" in the WHERE clause finds the integer 7 for the same reason.
    EXPECT_EQ(r["ti"], "integer");
    EXPECT_EQ(r["tc"], "text");
    EXPECT_EQ(r["code"], "12");
    EXPECT_EQ(r["tp"], "integer"); // a DECIMAL column keeps a whole number as an integer
    EXPECT_EQ(r["price"].toLongLong(), 100000);
    EXPECT_EQ(r["tv"], "integer");
    EXPECT_EQ(r["title"], "O'Brien\\");

    // 0.1 + 0.2 needs 17 significant digits (0.30000000000000004). The comparison is exact, so
    // losing one digit on the way through text would fail it.
    query(db, "UPDATE articles SET price = :p WHERE id = 7", {{"p", 0.1 + 0.2}});
    EXPECT_EQ(query(db, "SELECT price FROM articles").value(0).toMap()["price"].toDouble(),
              0.1 + 0.2);
}

TEST_F(SQLiteTest, AFailingQueryAnswersSqlErrorAndTheObjectStaysUsable)
{
    struct Case
    {
        const char* why;
        QString sql;
        QVariantMap values;
    };
    // Each case fails at a different point: in parsing, in matching values to placeholders, or
    // when the statement runs. A placeholder without a value is an error and is not taken as NULL,
    // and a positional one cannot be served by named values.
    const QList<Case> cases = {
        {"syntax", "SELEC 1", {}},
        {"unknown table", "SELECT * FROM nowhere", {}},
        {"value missing for a placeholder", "SELECT * FROM articles WHERE id = :id", {}},
        {"positional placeholder", "SELECT * FROM articles WHERE id = ?", {{"id", 1}}},
        {"second statement", "SELECT 1; DELETE FROM articles", {}},
        {"constraint", "INSERT INTO articles (id) VALUES ('abc')", {}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) {
        const Answer a = run(db, [&] { db->_sqlQuery(c.sql, c.values); });
        // Exactly one event and no data with it; a failure must not be followed by a completion.
        EXPECT_EQ(a.types, QStringList({"sqlError"})) << c.why;
        EXPECT_TRUE(a.last().params().isEmpty()) << c.why;
    }
    EXPECT_EQ(query(db, "SELECT 2 AS two").value(0).toMap()["two"].toInt(), 2);
}

TEST_F(SQLiteTest, QueryRowsGivesTheQuerysValuesAsListsInColumnOrder)
{
    for (int id = 1; id <= 3; ++id) {
        query(db, "INSERT INTO articles (id, code, title, price) VALUES (:id, :c, :t, :p)",
              {{"id", id}, {"c", QStringLiteral("C%1").arg(id)}, {"t", "Čaj"}, {"p", id * 1.5}});
    }
    query(db, "UPDATE articles SET title = NULL WHERE id = 3");
    // SQLite accepts OFFSET only after a LIMIT, and a negative limit means none. The columns are
    // named in an order that is not alphabetical, so a list built from a sorted map would come out
    // wrong.
    const QString sql = "SELECT id, title, price, code FROM articles ORDER BY id LIMIT -1 "
                        "OFFSET :skip";
    // The same query through _sqlQuery supplies the expected values: both forms have to agree on
    // value and type.
    const QVariantList maps = query(db, sql, {{"skip", 1}});
    const Answer a = run(db, [&] { db->_sqlQueryRows(sql, {{"skip", 1}}); });
    ASSERT_EQ(a.types, QStringList({"sqlComplete"}));
    EXPECT_FALSE(a.withinCall);
    const QStringList columns = a.last().params().value("columns").toStringList();
    EXPECT_EQ(columns, QStringList({"id", "title", "price", "code"}));
    const QVariantList rows = a.last().params().value("rows").toList();
    // Three rows with one skipped leave ids 2 and 3.
    ASSERT_EQ(rows.size(), 2);
    for (int r = 0; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r].typeId(), QMetaType::QVariantList);
        const QVariantList values = rows[r].toList();
        ASSERT_EQ(values.size(), columns.size());
        for (int c = 0; c < columns.size(); ++c) {
            const QVariant expected = maps[r].toMap().value(columns[c]);
            // The type is compared separately because equal numbers of different kinds can compare
            // equal as QVariant. Price shows the difference: 2 * 1.5 is stored as the integer 3, 3
            // * 1.5 as the real 4.5.
            EXPECT_EQ(values[c].typeId(), expected.typeId()) << r << " " << c;
            EXPECT_EQ(values[c], expected) << r << " " << c;
        }
    }
    EXPECT_TRUE(rows[1].toList().at(1).isNull()); // NULL stays null

    // No rows: the columns are still named.
    const Answer none = run(db, [&] { db->_sqlQueryRows(sql, {{"skip", 10}}); });
    ASSERT_EQ(none.types, QStringList({"sqlComplete"}));
    EXPECT_EQ(none.last().params().value("columns").toStringList(), columns);
    EXPECT_TRUE(none.last().params().value("rows").toList().isEmpty());

    // The failures of _sqlQuery fail it alike, and the object stays usable.
    for (const QString& bad :
         {QStringLiteral("SELEC 1"), QStringLiteral("SELECT * FROM articles WHERE id = :id"),
          QStringLiteral("SELECT 1; DELETE FROM articles")}) {
        EXPECT_EQ(run(db, [&] { db->_sqlQueryRows(bad); }).types, QStringList({"sqlError"}))
            << bad.toStdString();
    }
    // Still three rows, so the DELETE behind "SELECT 1;" was not run before the error.
    EXPECT_EQ(query(db, "SELECT COUNT(*) AS n FROM articles").value(0).toMap()["n"].toInt(), 3);
}

TEST_F(SQLiteTest, RowsWithoutAStoredIdAreNumberedByTheDatabaseAndNeverBecomeRowZero)
{
    RawSqlite raw;
    // A row 0 left by an older version must not catch rows that name no id.
    raw.execOrFail("INSERT INTO partners (id, title) VALUES (0, 'old zero')");
    // Six ways of saying that a row has no stored id yet. Zero belongs to them in both forms, so
    // it never addresses row 0.
    const QList<std::pair<const char*, QVariantMap>> cases = {
        {"new", row({{"id", "new"}, {"title", "a"}})},
        {"missing", row({{"title", "b"}})},
        {"empty", row({{"id", ""}, {"title", "c"}})},
        {"zero", row({{"id", 0}, {"title", "d"}})},
        {"zero text", row({{"id", "0"}, {"title", "e"}})},
        {"null", row({{"id", QVariant()}, {"title", "f"}})},
    };
    qint64 previous = 0;
    for (const auto& [why, r] : cases) {
        const Answer a = upsert(db, "partners", {r});
        ASSERT_EQ(a.types, QStringList({"sqlProgress", "sqlComplete"})) << why;
        const qint64 id = a.last().params()["last_id"].toLongLong();
        // Starting from 0 and growing each time, the ids show that every row was added as a new
        // one with a positive number.
        EXPECT_GT(id, previous) << why;
        previous = id;
        // Reads the row back through the reported last_id, which proves that the id belongs to
        // this row and not just to some row.
        EXPECT_EQ(raw.texts(QString("SELECT title FROM partners WHERE id = %1").arg(id)),
                  QStringList({r["title"].toString()}))
            << why;
    }
    EXPECT_EQ(raw.texts("SELECT title FROM partners WHERE id = 0"), QStringList({"old zero"}));
    // The old row 0 and the six new ones.
    EXPECT_EQ(raw.texts("SELECT count(*) FROM partners"), QStringList({"7"}));
}

TEST_F(SQLiteTest, AStoredIdIsInsertedWhenAbsentAndUpdatedWhenPresent)
{
    RawSqlite raw;
    Answer a = upsert(db, "articles", {row({{"id", 42}, {"title", "Kava"}, {"price", 1.5}})});
    EXPECT_EQ(a.last().params()["last_id"].toLongLong(), 42);
    // The id as text finds the row stored under the number 42. Only the fields given are written:
    // the title changes, the price from the first call stays 1.5.
    a = upsert(db, "articles", {row({{"id", "42"}, {"title", "Čaj"}})});
    EXPECT_EQ(a.last().params()["last_id"].toLongLong(), 42);
    EXPECT_EQ(raw.texts("SELECT title || '|' || price FROM articles"), QStringList({"Čaj|1.5"}));
    // After the upsert of a stored id, last_id is that id even when a newer row exists.
    upsert(db, "articles", {row({{"title", "later"}})});
    // The row added just before got a higher id, and SQLite's own last insert id is not moved by
    // an update. The answer must therefore come from the row that was addressed.
    a = upsert(db, "articles", {row({{"id", 42}, {"code", "K"}})});
    EXPECT_EQ(a.last().params()["last_id"].toLongLong(), 42);
}

TEST_F(SQLiteTest, LastIdOfARowKeyedByAnotherColumnIsTheRowItWrote)
{
    RawSqlite raw;
    upsert(
        db, "partners",
        {row({{"sync_key", "k1"}, {"title", "one"}}), row({{"sync_key", "k2"}, {"title", "two"}})},
        {}, "sync_key");
    // k1 was inserted first, so its id is lower than that of k2 and a wrong last_id would be
    // noticed.
    const QString idOfK1 = raw.texts("SELECT id FROM partners WHERE sync_key = 'k1'").value(0);

    Answer a =
        upsert(db, "partners", {row({{"sync_key", "k1"}, {"title", "uno"}})}, {}, "sync_key");
    EXPECT_EQ(a.last().params()["last_id"].toString(), idOfK1); // not the table's highest id
    EXPECT_EQ(raw.texts("SELECT title FROM partners ORDER BY id"), QStringList({"uno", "two"}));

    // An empty key is a value: inserted as such, without matching another empty key.
    a = upsert(db, "partners", {row({{"sync_key", ""}, {"title", "local"}})}, {}, "sync_key");
    a = upsert(db, "partners", {row({{"sync_key", ""}, {"title", "local2"}})}, {}, "sync_key");
    // Both rows exist, so the second empty key did not update the first one's row.
    EXPECT_EQ(raw.texts("SELECT count(*) FROM partners WHERE sync_key = ''"), QStringList({"2"}));
    EXPECT_EQ(a.last().params()["last_id"].toString(),
              raw.texts("SELECT id FROM partners WHERE title = 'local2'").value(0));
}

TEST_F(SQLiteTest, ANonUniqueReferenceUpdatesEveryMatchingRowOrInsertsOne)
{
    RawSqlite raw;
    raw.execOrFail("INSERT INTO invoices_events (invoice_id, event_type, order_num) VALUES "
                   "(5, 'create', 1), (5, 'print', 2), (6, 'create', 1)");
    // Two rows carry invoice 5 and both are marked; their event types stay and invoice 6 is not
    // touched. The reference column need not be unique.
    upsert(db, "invoices_events", {row({{"invoice_id", 5}, {"synced", 1}})}, {}, "invoice_id");
    EXPECT_EQ(raw.texts("SELECT invoice_id || ':' || event_type || ':' || synced "
                        "FROM invoices_events ORDER BY id"),
              QStringList({"5:create:1", "5:print:1", "6:create:0"}));
    // No row has invoice 9, so one is inserted; its event type is the column's default, an empty
    // text.
    upsert(db, "invoices_events", {row({{"invoice_id", 9}, {"synced", 1}})}, {}, "invoice_id");
    EXPECT_EQ(raw.texts("SELECT event_type || ':' || synced FROM invoices_events "
                        "WHERE invoice_id = 9"),
              QStringList({":1"}));
}

TEST_F(SQLiteTest, ValuesAreStoredExactlyAsGiven)
{
    RawSqlite raw;
    // In this literal "\\n" is a backslash and the letter n, not a line break. Quotes and
    // backslashes have to be stored as they stand.
    const QString text = "Gostilna 'Pri Janezu' \\ C:\\log\\n";
    const qint64 id = upsert(db, "partners",
                             {row({{"id", "new"}, {"title", text}, {"notes", QString(400, 'x')}})})
                          .last()
                          .params()["last_id"]
                          .toLongLong();
    EXPECT_EQ(raw.texts(QString("SELECT title FROM partners WHERE id = %1").arg(id)),
              QStringList({text}));
    // Longer than CHAR(255), kept whole; the row gets the declared defaults for the rest.
    EXPECT_EQ(raw.texts("SELECT length(notes) FROM partners"), QStringList({"400"}));
    // None of these columns was named in the upsert, so they show that the insert lists only the
    // given fields and leaves the rest to the table.
    EXPECT_EQ(raw.texts("SELECT country_id || lang || due_date || currency || '|' || birthdate "
                        "FROM partners"),
              QStringList({"200si8978|0000-00-00"}));
    // A field named without a value is written as NULL, not left to the default.
    upsert(db, "partners", {row({{"id", id}, {"lang", QVariant()}})});
    EXPECT_EQ(raw.texts("SELECT lang FROM partners"), QStringList({"<null>"}));

    EXPECT_EQ(SQLite::_escapeQuotes(text).toString(), "Gostilna Pri Janezu  C:logn");
    // Values that are not text come back unchanged, and an invalid one stays invalid.
    EXPECT_EQ(SQLite::_escapeQuotes(12.5), QVariant(12.5));
    EXPECT_FALSE(SQLite::_escapeQuotes(QVariant()).isValid());
}

// Whatever the kind of a value, an upsert and a transaction's insert store it as its text would
// be stored, in columns that store numbers (whole, decimal, declared INTEGER) and in those that
// store text: same type, same value to the last digit.
TEST_F(SQLiteTest, EveryKindOfValueIsStoredAsItsTextWouldBe)
{
    // The edges of number storage: a double literal beyond 2^53 that is already rounded when
    // compiled, an unsigned value above the signed 64-bit range, and values that are not finite.
    // They are not judged by themselves, only against what SQLite makes of their text.
    const QList<std::pair<const char*, QVariant>> values = {
        {"int", 5},
        {"negative long", qint64(-7000000000)},
        {"whole double", 3.0},
        {"negative zero", -0.0},
        {"decimal", 1.25},
        {"decimal with every digit", 0.1 + 0.2},
        {"tiny", 1e-7},
        {"large whole double", 1e20},
        {"beyond 2^53", 9007199254740993.0},
        {"not a number", std::nan("")},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"bool", true},
        {"unsigned beyond signed", quint64(18446744073709551615ULL)},
        {"numeric text", "7.50"},
        {"text", "abc"},
    };
    // price DECIMAL(18,6), vat_id INTEGER, type TINYINT(1), code CHAR(50).
    const QStringList columns = {"price", "vat_id", "type", "code"};
    RawSqlite raw;
    // Describes a row by storage type and literal for each column. The value 5 gives integer:5 in
    // the three number columns and text:'5' in code, so a right value of the wrong type still
    // shows.
    auto stored = [&raw, &columns](qint64 id) {
        QStringList out;
        for (const QString& c : columns) {
            out << raw.texts(QString("SELECT typeof(%1) || ':' || quote(%1) FROM articles "
                                     "WHERE id = %2")
                                 .arg(c)
                                 .arg(id));
        }
        return out;
    };
    // Each value uses three ids in a row: for the first one, 1 is written as text by raw SQL, 2 by
    // the upsert and 3 by the transaction.
    qint64 id = 0;
    for (const auto& [what, value] : values) {
        QStringList asText;
        for (const QString& c : columns) {
            // The text is put straight between quotes in the statement, so no value in the list
            // may contain a single quote.
            asText << c + " = '" + NumberText::fromVariant(value) + "'";
        }
        const qint64 byText = ++id;
        raw.execOrFail(QString("INSERT INTO articles (id) VALUES (%1)").arg(byText));
        raw.execOrFail(
            QString("UPDATE articles SET %1 WHERE id = %2").arg(asText.join(", ")).arg(byText));
        QVariantMap row{{"id", ++id}};
        for (const QString& c : columns) {
            row.insert(c, value);
        }
        const qint64 byUpsert = id;
        ASSERT_EQ(upsert(db, "articles", {row}).final(), "sqlComplete") << what;
        // Replaces the id in the same record, so the transaction gets exactly the values that the
        // upsert got.
        row.insert("id", ++id);
        const qint64 byBatch = id;
        ASSERT_EQ(run(db,
                      [&] {
                          // The function gets its own copy of the row. It returns whether the
                          // insert succeeded, and the transaction's final event is checked below.
                          db->_sqlTransaction([row](SQLiteBatch& b) {
                              return b.insert("articles", {row}).has_value();
                          });
                      })
                      .final(),
                  "sqlComplete")
            << what;
        EXPECT_EQ(stored(byUpsert).join(" ").toStdString(), stored(byText).join(" ").toStdString())
            << what;
        EXPECT_EQ(stored(byBatch).join(" ").toStdString(), stored(byText).join(" ").toStdString())
            << what;
    }
}

TEST_F(SQLiteTest, ProgressPrecedesEachRowAndAFailureKeepsTheRowsBeforeIt)
{
    RawSqlite raw;
    Answer a = upsert(db, "categories", {row({{"id", 1}, {"title", "A"}})});
    EXPECT_EQ(a.types, QStringList({"sqlProgress", "sqlComplete"}));
    EXPECT_EQ(a.events[0].params(), row({{"current", 1}, {"total", 1}}));

    QVariantList rows;
    for (int i = 10; i < 15; ++i) {
        // The third row has a text as its id, which an integer primary key refuses.
        rows << row({{"id", i == 12 ? QVariant("abc") : QVariant(i)}, {"title", "x"}});
    }
    a = upsert(db, "categories", rows);
    // Three progress events for two stored rows: progress is sent before a row is written, so the
    // failing row is announced as well. The rows after it are not.
    EXPECT_EQ(a.types, QStringList({"sqlProgress", "sqlProgress", "sqlProgress", "sqlError"}));
    EXPECT_EQ(a.events[2].params(), row({{"current", 3}, {"total", 5}}));
    EXPECT_TRUE(a.last().params().isEmpty());
    // Without "truncate" the rows are not undone together: 10 and 11 stay, 13 and 14 were never
    // tried.
    EXPECT_EQ(raw.texts("SELECT id FROM categories ORDER BY id"), QStringList({"1", "10", "11"}));
}

TEST_F(SQLiteTest, NamesOutsideTheSchemaFailBeforeAnythingIsWritten)
{
    RawSqlite raw;
    struct Case
    {
        const char* why;
        QString table;
        QVariantList rows;
        QString reference;
    };
    // In the first case only the second row has a bad name, and the last case also begins with a
    // valid row. All rows must therefore be checked before the first is written.
    const QList<Case> cases = {
        {"unknown column",
         "articles",
         {row({{"id", 1}, {"title", "ok"}}), row({{"id", 2}, {"title\" = 1; --", "x"}})},
         "id"},
        {"unknown table", "articles; DROP TABLE articles", {row({{"id", 1}})}, "id"},
        {"unknown reference", "articles", {row({{"id", 1}, {"title", "ok"}})}, "nope"},
        {"row not a record", "articles", {row({{"id", 1}}), QVariant("id")}, "id"},
    };
    for (const Case& c : cases) {
        // With "truncate" the check has to come before the table is emptied as well.
        for (const QString& mode : {QString(), QStringLiteral("truncate")}) {
            const Answer a =
                run(db, [&] { db->_sqlAutoInsert(c.table, c.rows, mode, c.reference); });
            EXPECT_EQ(a.final(), "sqlError") << c.why << " " << mode.toStdString();
            // No progress event means that not even the first row was started.
            EXPECT_EQ(a.types.count("sqlProgress"), 0) << c.why;
        }
        EXPECT_EQ(raw.texts("SELECT count(*) FROM articles"), QStringList({"0"})) << c.why;
    }
    // A delete holds its column and table names to the same rule.
    EXPECT_EQ(run(db,
                  [&] {
                      db->_sqlDelete("articles", {row({{"nope", 1}})});
                  })
                  .final(),
              "sqlError");
    EXPECT_EQ(run(db, [&] { db->_sqlDelete("nowhere", {row({{"id", 1}})}); }).final(), "sqlError");
}

TEST_F(SQLiteTest, RowsThatLeaveNothingToWriteFail)
{
    upsert(db, "articles", {row({{"id", 3}, {"title", "x"}})});
    // The id only selects the row, so nothing is left to set.
    EXPECT_EQ(upsert(db, "articles", {row({{"id", 3}})}).final(), "sqlError");     // update
    // The word "new" is not stored either; without it the insert has no column.
    EXPECT_EQ(upsert(db, "articles", {row({{"id", "new"}})}).final(), "sqlError"); // insert
    EXPECT_EQ(upsert(db, "articles", {QVariantMap()}).final(), "sqlError");
}

TEST_F(SQLiteTest, EmptyListsAnswerWithinTheCallOnceTheConnectionIsOpen)
{
    // The fixture's repair has already opened the connection, so an empty list has nothing to wait
    // for. Callers must be ready for an answer before the call returns.
    Answer a = upsert(db, "articles", {});
    EXPECT_TRUE(a.withinCall);
    EXPECT_EQ(a.types, QStringList({"sqlComplete"}));
    EXPECT_TRUE(a.last().params().isEmpty());
    a = run(db, [&] { db->_sqlDelete("articles", {}); });
    EXPECT_TRUE(a.withinCall);
    EXPECT_EQ(a.types, QStringList({"sqlComplete"}));

    // Not before the file is open, and never for a query or a truncate.
    auto fresh = SQLite::create();
    // A new object has to open the file first, so here even the empty list is answered later.
    a = upsert(fresh, "articles", {});
    EXPECT_FALSE(a.withinCall);
    EXPECT_EQ(a.types, QStringList({"sqlComplete"}));
    // The connection is open by now, but emptying the table is real work even without rows to fill
    // in.
    a = upsert(fresh, "articles", {}, "truncate");
    EXPECT_FALSE(a.withinCall);
    EXPECT_FALSE(run(fresh, [&] { fresh->_sqlQuery("SELECT 1"); }).withinCall);
}

TEST_F(SQLiteTest, TruncateReplacesTheTableAndAFailedRefillLeavesItAsItWas)
{
    RawSqlite raw;
    upsert(db, "positions",
           {row({{"id", 1}, {"title", "Terasa"}}), row({{"id", 2}, {"title", "Bar"}})});

    Answer a = upsert(
        db, "positions",
        {row({{"id", 7}, {"title", "Miza 7"}}), row({{"id", 8}, {"title", "Miza 8"}})}, "truncate");
    // The emptying is reported before the first row's progress. That is not yet the end, so run()
    // keeps waiting for sqlComplete or sqlError.
    EXPECT_EQ(a.types,
              QStringList({"sqlTruncateComplete", "sqlProgress", "sqlProgress", "sqlComplete"}));
    EXPECT_EQ(a.last().params()["last_id"].toLongLong(), 8);
    EXPECT_EQ(raw.texts("SELECT title FROM positions ORDER BY id"),
              QStringList({"Miza 7", "Miza 8"}));

    // The first row is good and the second is not, so the failure comes after the table was
    // emptied and partly filled. The old rows can only survive if all of it is undone together,
    // unlike in a plain upsert.
    a = upsert(db, "positions",
               {row({{"id", 9}, {"title", "x"}}), row({{"id", "bad"}, {"title", "y"}})},
               "truncate");
    EXPECT_EQ(a.final(), "sqlError");
    EXPECT_EQ(raw.texts("SELECT title FROM positions ORDER BY id"),
              QStringList({"Miza 7", "Miza 8"}));

    // With no rows to follow, the table ends up empty and the answer carries no last_id.
    a = upsert(db, "positions", {}, "truncate");
    EXPECT_EQ(a.types, QStringList({"sqlTruncateComplete", "sqlComplete"}));
    EXPECT_TRUE(a.last().params().isEmpty());
    EXPECT_EQ(raw.texts("SELECT count(*) FROM positions"), QStringList({"0"}));

    // The table is made again from the built-in definition, whatever the file had.
    raw.execOrFail("DROP TABLE categories_links");
    raw.execOrFail("CREATE TABLE categories_links (id INTEGER PRIMARY KEY, legacy TEXT)");
    a = upsert(db, "categories_links", {row({{"cat_id", 1}, {"art_id", 2}})}, "truncate");
    EXPECT_EQ(a.final(), "sqlComplete");
    // The column legacy is gone and the built-in ones are there, although neither the caller nor
    // the file supplied that definition.
    EXPECT_EQ(raw.texts("SELECT name FROM pragma_table_info('categories_links')"),
              QStringList({"id", "cat_id", "art_id", "order_num"}));
}

TEST_F(SQLiteTest, DeleteRemovesTheRowsMatchingEveryFieldOfEachRow)
{
    RawSqlite raw;
    raw.execOrFail(
        "INSERT INTO categories_links (cat_id, art_id) VALUES (1, 1), (1, 2), (2, 2), (3, 3)");
    // Fields within a row must all match, while each row deletes on its own: the first removes 1-2
    // but not 1-1 or 2-2, the second removes everything in category 3. The text "2" matches the
    // stored number.
    Answer a = run(db, [&] {
        db->_sqlDelete("categories_links",
                       {row({{"cat_id", 1}, {"art_id", "2"}}), row({{"cat_id", 3}})});
    });
    EXPECT_EQ(a.types, QStringList({"sqlComplete"}));
    EXPECT_TRUE(a.last().params().isEmpty());
    EXPECT_EQ(raw.texts("SELECT cat_id || '-' || art_id FROM categories_links ORDER BY id"),
              QStringList({"1-1", "2-2"}));
    // A row without fields would empty the table: refused.
    EXPECT_EQ(run(db, [&] { db->_sqlDelete("categories_links", {QVariantMap()}); }).final(),
              "sqlError");
    // The refused delete removed nothing; the same two rows are left.
    EXPECT_EQ(raw.texts("SELECT count(*) FROM categories_links"), QStringList({"2"}));
}

TEST_F(SQLiteTest, SeveralConnectionsWorkOnTheFileAtOnce)
{
    auto a = SQLite::create();
    auto b = SQLite::create();
    // Both recorders are in place before either call, since the two objects work at the same time
    // and may finish in any order.
    EventRecorder ra(a->dispatcher(), kAllEvents);
    EventRecorder rb(b->dispatcher(), kAllEvents);
    QVariantList rowsA, rowsB;
    for (int i = 0; i < 50; ++i) {
        rowsA << row({{"id", "new"}, {"note", QString("a%1").arg(i)}});
        rowsB << row({{"id", "new"}, {"note", QString("b%1").arg(i)}});
    }
    a->_sqlAutoInsert("deposits", rowsA);
    b->_sqlAutoInsert("deposits", rowsB);
    // A reader on a third connection joins the two writers; its own answer is not checked here.
    db->_sqlQuery("SELECT count(*) AS n FROM deposits");
    ASSERT_TRUE(ra.waitFor({"sqlComplete", "sqlError"}).has_value());
    ASSERT_TRUE(rb.waitFor({"sqlComplete", "sqlError"}).has_value());
    EXPECT_EQ(ra.count("sqlError") + rb.count("sqlError"), 0);

    RawSqlite raw;
    // The last row of this list carries the note a49. Rows of the other connection may lie
    // between, so last_id has to come from the connection's own insert and not from the table's
    // highest id.
    EXPECT_EQ(raw.texts(QString("SELECT note FROM deposits WHERE id = %1")
                            .arg(ra.last("sqlComplete")->params()["last_id"].toLongLong())),
              QStringList({"a49"}));
    EXPECT_EQ(raw.texts(QString("SELECT note FROM deposits WHERE id = %1")
                            .arg(rb.last("sqlComplete")->params()["last_id"].toLongLong())),
              QStringList({"b49"}));
    // 50 rows from each connection, none lost.
    EXPECT_EQ(query(db, "SELECT count(*) AS n FROM deposits").value(0).toMap()["n"].toInt(), 100);
}

TEST_F(SQLiteTest, ADroppedObjectFinishesItsWorkAndDeliversNothing)
{
    int delivered = 0;
    // Only its address is used, as the key under which the listener is added and removed.
    int holder = 0;
    auto temp = SQLite::create();
    temp->addEventListener("sqlComplete", &holder, [&](const CustomEvent&) { ++delivered; });
    temp->_sqlQuery("INSERT INTO categories (id, title) VALUES (5, 'kept')");
    // The listener goes while the insert is still on its way, and then the last reference to the
    // object does; the work already handed over has to finish without either.
    temp->removeAllListeners(&holder);
    temp.reset();
    // Lets outstanding work and events run out first; otherwise a count of 0 would prove nothing.
    testloop::runUntilIdle();
    EXPECT_EQ(delivered, 0);
    RawSqlite raw;
    EXPECT_EQ(raw.texts("SELECT title FROM categories WHERE id = 5"), QStringList({"kept"}));
}

TEST_F(SQLiteTest, AConnectionWaitsForAnotherThatHoldsTheFile)
{
    // Another writer (here on a thread of its own, as another program would be) holds the
    // write lock for a moment; the upsert waits for it instead of failing.
    std::atomic<bool> locked{false};
    std::thread other([&] {
        sqlite3* raw = nullptr;
        sqlite3_open(AppPaths::filePath("data.db").toUtf8(), &raw);
        // BEGIN IMMEDIATE takes the write lock at once and not at the first write, so the lock is
        // held when the flag below is set.
        sqlite3_exec(raw, "BEGIN IMMEDIATE; INSERT INTO deposits (note) VALUES ('other');", nullptr,
                     nullptr, nullptr);
        locked = true;
        // The pause has to stay shorter than the time the layer is willing to wait for a locked
        // file, or the upsert would fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    });
    // Without this wait the upsert could run before the lock is taken, and the test would pass
    // without any waiting.
    while (!locked) {
        std::this_thread::yield();
    }
    const Answer a = upsert(db, "deposits", {row({{"id", "new"}, {"note", "ours"}})});
    // Joined before anything is checked, so the other connection has committed and closed by then.
    other.join();
    EXPECT_EQ(a.final(), "sqlComplete");
    RawSqlite raw;
    // The other row comes first: its insert was made under the lock, so ours could only be
    // numbered after it.
    EXPECT_EQ(raw.texts("SELECT note FROM deposits ORDER BY id"), QStringList({"other", "ours"}));
}

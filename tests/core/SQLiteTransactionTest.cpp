/*
 * Exercises grouped writes through SQLite::_sqlTransaction: a callback issues statements on a
 * Batch, and its return value together with the outcome of those statements decides between commit
 * and rollback. Results arrive as events on the object's dispatcher, so the run helper starts
 * recording, makes the call, waits for a final event and packs what it saw into an Answer. The
 * fixture opens two connections to the same data: one runs the groups, the other reads back what
 * was committed. The tables have to be created by the repair step before a test body starts.
 */
#include "core/SQLite.h"

#include "support/EventLoop.h"
#include "support/TempDataDir.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

const QStringList kFinals = {"sqlComplete", "sqlError"};

struct Answer
{
    // Recorded final events in order. Comparing with a one-element list also catches a second
    // answer recorded by the time the wait ends.
    QStringList types;
    QVariantMap params;
    bool withinCall = false;
    // Gives an empty string when nothing arrived, which matches neither final name, so a timeout
    // fails the comparison.
    QString final() const { return types.isEmpty() ? QString() : types.last(); }
};

Answer run(const std::shared_ptr<SQLite>& db, const std::function<void()>& call)
{
    // The recorder has to exist before the call; an event sent during the call would otherwise be
    // lost and withinCall would stay false.
    EventRecorder rec(db->dispatcher(), kFinals);
    call();
    Answer a;
    // Sampled before waiting, because the wait lets later events in and the two cases could no
    // longer be told apart.
    a.withinCall = !rec.events().isEmpty();
    const auto done = rec.waitFor(kFinals);
    a.types = rec.types();
    a.params = done ? done->params() : QVariantMap();
    return a;
}

class SQLiteTransactionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = SQLite::create();
        check = SQLite::create();
        EventRecorder rec(db->dispatcher(), {"sqlRepairComplete", "sqlRepairError"});
        db->_repairTables();
        const auto done = rec.waitFor({"sqlRepairComplete", "sqlRepairError"});
        // A fatal failure in SetUp keeps the test body from running against missing tables.
        ASSERT_TRUE(done && done->type() == "sqlRepairComplete");
    }

    Answer transaction(std::function<bool(SQLite::Batch&)> work)
    {
        return run(db, [&] { db->_sqlTransaction(std::move(work)); });
    }

    // Read through a connection of its own, so only committed rows are seen.
    QVariantList rows(const QString& statement)
    {
        const Answer a = run(check, [&] { check->_sqlQuery(statement); });
        // A failed query would yield an empty list, which count() turns into 0, the very number
        // the rollback test expects. This check keeps such a failure from passing unnoticed.
        EXPECT_EQ(a.final(), "sqlComplete") << statement.toStdString();
        return a.params.value("data").toList();
    }

    qint64 count(const QString& table)
    {
        return rows("SELECT COUNT(*) AS n FROM " + table).value(0).toMap().value("n").toLongLong();
    }

    // Declared before the connections: members are destroyed in reverse order, so the fixture lets
    // go of both databases before the directory goes away.
    TempDataDir dir;
    std::shared_ptr<SQLite> db;
    std::shared_ptr<SQLite> check;
};

QVariantMap line(const QVariant& invoiceId, const QString& title)
{
    return {{"id", "new"}, {"invoice_id", invoiceId}, {"title", title}, {"quantity", 1}};
}

} // namespace

TEST_F(SQLiteTransactionTest, TheGroupIsCommittedAndAnsweredAfterTheCall)
{
    // Mixes a non-ASCII letter, single, doubled and double quotes and a backslash, so text pasted
    // into the SQL or escaped twice would not come back equal.
    const QString odd = QStringLiteral("Gostilna pri Jožetu's \\ d.o.o. \"x\" ''");
    QList<qint64> lineIds;
    qint64 lastId = 0;
    const Answer a = transaction([&](SQLite::Batch& b) {
        const auto head = b.insert("invoices", {QVariantMap{{"id", "new"}, {"doc_number", 7}}});
        // ASSERT macros return void and cannot be used in a lambda returning bool. Returning false
        // ends the group with sqlError instead, which the check on a.types reports.
        if (!head || head->size() != 1) {
            return false;
        }
        const auto lines =
            b.insert("invoices_content", {line(head->first(), odd), line(head->first(), "B"),
                                          line(head->first(), "C")});
        if (!lines) {
            return false;
        }
        lineIds = *lines;
        lastId = b.lastInsertId();
        // The group's own rows are visible to its later statements.
        const auto seen = b.query("SELECT COUNT(*) AS n FROM invoices_content "
                                  "WHERE invoice_id = :id",
                                  {{"id", head->first()}});
        if (!seen || seen->value(0).toMap().value("n").toInt() != 3) {
            return false;
        }
        // This map becomes the parameters of the sqlComplete event, where invoiceID is read back
        // below.
        b.setAnswer({{"invoiceID", head->first()}});
        return true;
    });
    EXPECT_FALSE(a.withinCall);
    ASSERT_EQ(a.types, QStringList({"sqlComplete"}));
    const qint64 id = a.params.value("invoiceID").toLongLong();
    EXPECT_GT(id, 0);

    ASSERT_EQ(lineIds.size(), 3);
    // Ids come back in row order: if the first line gets 10, the others get 11 and 12, and
    // lastInsertId is 12.
    EXPECT_EQ(lineIds[1], lineIds[0] + 1);
    EXPECT_EQ(lineIds[2], lineIds[0] + 2);
    EXPECT_EQ(lastId, lineIds[2]);
    const QVariantList stored =
        rows("SELECT id, invoice_id, title FROM invoices_content ORDER BY id");
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0].toMap().value("id").toLongLong(), lineIds[0]);
    EXPECT_EQ(stored[0].toMap().value("invoice_id").toLongLong(), id);
    // Values are stored exactly as given.
    EXPECT_EQ(stored[0].toMap().value("title").toString(), odd);

    // With no answer set the completion carries nothing.
    const Answer empty = transaction([](SQLite::Batch&) { return true; });
    ASSERT_EQ(empty.types, QStringList({"sqlComplete"}));
    EXPECT_TRUE(empty.params.isEmpty());
}

TEST_F(SQLiteTransactionTest, AnyFailureRollsBackEveryStatementOfTheGroup)
{
    // The trigger is created through the other connection but belongs to the database, so it also
    // fires for inserts made by db.
    ASSERT_EQ(run(check,
                  [&] {
                      check->_sqlQuery("CREATE TRIGGER refuse_x BEFORE INSERT ON invoices_content "
                                       "WHEN NEW.title = 'refused' BEGIN SELECT RAISE(ABORT, 'x'); "
                                       "END");
                  })
                  .final(),
              "sqlComplete");

    struct Case
    {
        const char* name;
        std::function<bool(SQLite::Batch&)> last; // runs after a head and a line are written
        // Whether statements issued after the last step still return a value. They do when nothing
        // has failed yet, and stop doing so once a statement of the group has failed.
        bool laterStatementsAnswer;
    };
    const QList<Case> cases = {
        {"work returns false", [](SQLite::Batch&) { return false; }, true},
        {"a trigger refuses a row; the work goes on",
         [](SQLite::Batch& b) {
             // The first row is acceptable and the second aborts. The work ignores the result and
             // returns true, so the group must fail on the statement's error alone.
             b.insert("invoices_content", {line(1, "fine"), line(1, "refused")});
             return true;
         },
         false},
        {"a statement fails",
         [](SQLite::Batch& b) {
             b.query("INSERT INTO no_such_table (x) VALUES (1)");
             return true;
         },
         false},
        {"a value is missing",
         [](SQLite::Batch& b) {
             b.query("UPDATE invoices SET note = :note");
             return true;
         },
         false},
        {"a column outside the schema",
         [](SQLite::Batch& b) {
             b.insert("invoices_content", {line(1, "ok"), QVariantMap{{"title; DROP", 1}}});
             return true;
         },
         false},
        {"a table outside the schema",
         [](SQLite::Batch& b) {
             b.insert("sqlite_master", {QVariantMap{{"name", "x"}}});
             return true;
         },
         false},
        {"a row that is not a record",
         [](SQLite::Batch& b) {
             b.insert("invoices_content", {line(1, "ok"), QVariant(5)});
             return true;
         },
         false},
        {"the work tries to commit early",
         [](SQLite::Batch& b) {
             // If this went through, the head and line already written would become permanent and
             // the counts below would be 1 instead of 0.
             b.query("COMMIT");
             return true;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool laterAnswered = false;
        const Answer a = transaction([&](SQLite::Batch& b) {
            const auto head = b.insert("invoices", {QVariantMap{{"doc_number", 1}}});
            if (!head || !b.insert("invoices_content", {line(head->first(), "A")})) {
                return false;
            }
            const bool ok = c.last(b);
            // The insert is tried only if the query answered. Where both succeed, as in the first
            // case, the invoices_events row must vanish with the rollback too.
            laterAnswered = b.query("SELECT 1 AS one").has_value() &&
                            b.insert("invoices_events", {QVariantMap{{"event_type", "x"}}});
            return ok;
        });
        EXPECT_EQ(a.types, QStringList({"sqlError"}));
        EXPECT_TRUE(a.params.isEmpty());
        EXPECT_EQ(laterAnswered, c.laterStatementsAnswer);
        // Counted after each case, so rows left behind are reported under the case that left them.
        for (const char* table : {"invoices", "invoices_content", "invoices_events"}) {
            EXPECT_EQ(count(table), 0) << table;
        }
    }

    // Nothing is left open: the next group commits.
    const Answer next = transaction([](SQLite::Batch& b) {
        return b.insert("invoices_content", {line(1, "after")}).has_value();
    });
    EXPECT_EQ(next.types, QStringList({"sqlComplete"}));
    EXPECT_EQ(count("invoices_content"), 1);
}

TEST_F(SQLiteTransactionTest, RunsInTurnWithTheObjectsOtherOperations)
{
    EventRecorder rec(db->dispatcher(), kFinals);
    db->_sqlAutoInsert("articles", {QVariantMap{{"id", "new"}, {"code", "A1"}}});
    db->_sqlTransaction([](SQLite::Batch& b) {
        // Finds A1 only if the insert queued just before has already run.
        const auto seen = b.query("SELECT id FROM articles WHERE code = 'A1'");
        if (!seen || seen->size() != 1) {
            return false;
        }
        b.setAnswer({{"seen", seen->size()}});
        return b.insert("articles", {QVariantMap{{"code", "A2"}}}).has_value();
    });
    db->_sqlQuery("SELECT code FROM articles ORDER BY id");
    // Three calls were made without waiting in between, so the number of events is awaited; their
    // positions then match the order of the calls.
    ASSERT_TRUE(testloop::runUntil([&] { return rec.events().size() == 3; }));
    EXPECT_EQ(rec.types(), QStringList({"sqlComplete", "sqlComplete", "sqlComplete"}));
    EXPECT_EQ(rec.events()[1].params().value("seen").toInt(), 1);
    // Both A1 and A2 are there, so the query ran after the group had committed.
    EXPECT_EQ(rec.events()[2].params().value("data").toList().size(), 2);
}

TEST_F(SQLiteTransactionTest, AnotherConnectionWritingMeanwhileIsNotHeldUp)
{
    // Both connections run on this one thread: a lock held across turns would block the
    // other connection's upsert for the whole busy timeout and then fail it.
    EventRecorder mine(db->dispatcher(), kFinals);
    EventRecorder theirs(check->dispatcher(), kFinals);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 5; ++i) {
        // The index is captured by value because the work runs after the call returns, when the
        // loop variable may have changed or be gone.
        db->_sqlTransaction([i](SQLite::Batch& b) {
            return b.insert("articles", {QVariantMap{{"code", QString("T%1").arg(i)}}}).has_value();
        });
        check->_sqlAutoInsert("articles", {QVariantMap{{"code", QString("U%1").arg(i)}}});
    }
    // The limit is far above the 1500 ms checked next, so a run that is merely slowed down still
    // reaches that check and fails there.
    ASSERT_TRUE(testloop::runUntil(
        [&] { return mine.events().size() == 5 && theirs.events().size() == 5; }, 15000));
    EXPECT_LT(timer.elapsed(), 1500);
    EXPECT_EQ(mine.count("sqlComplete"), 5);
    EXPECT_EQ(theirs.count("sqlComplete"), 5);
    // Five T rows and five U rows. This comes last because count() queries through check, and its
    // sqlComplete would be recorded in theirs as a sixth.
    EXPECT_EQ(count("articles"), 10);
}

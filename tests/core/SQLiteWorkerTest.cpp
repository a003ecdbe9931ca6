/*
 * Checks how a SQLite object behaves while its requests run on another thread: progress reports,
 * which thread runs and releases a group, and what becomes of queued writes when the object or the
 * whole program goes away. Answers arrive as events, so a test attaches its listeners or recorder
 * first, queues the request and then lets the event loop run. Tests that check stored rows read
 * them back through RawSqlite, a connection separate from the one under test.
 */
#include "core/SQLite.h"
#include "support/RawSqlite.h"

#include "platform/AppPaths.h"
#include "platform/Clock.h"

#include "support/EventLoop.h"
#include "support/TempDataDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

// The connection works on a database worker; answers come to this (the UI) thread.

namespace {

// sqlProgress is not listed, so a wait on these types does not end at a progress report.
const QStringList kFinals = {"sqlComplete", "sqlError"};

// The recorder exists before the repair is queued, so the answer cannot slip past it. An empty
// result from the wait counts as not repaired, just like sqlRepairError.
bool repaired(const std::shared_ptr<SQLite>& db)
{
    EventRecorder rec(db->dispatcher(), {"sqlRepairComplete", "sqlRepairError"});
    db->_repairTables();
    const auto e = rec.waitFor({"sqlRepairComplete", "sqlRepairError"});
    return e && e->type() == "sqlRepairComplete";
}

// Ids run from 1 to count, so the last id equals the row count. The title is the bare prefix,
// which lets a query tell which refill wrote a row: articles(2, "a") gives codes a1 and a2, both
// titled a.
QVariantList articles(int count, const QString& prefix)
{
    QVariantList rows;
    rows.reserve(count);
    for (int i = 1; i <= count; ++i) {
        rows << QVariantMap{{"id", i}, {"code", prefix + QString::number(i)}, {"title", prefix}};
    }
    return rows;
}

constexpr const char* kChildDirVar = "ZELVIK_TEST_SHUTDOWN_DIR";

} // namespace

TEST(SQLiteWorker, ALargeRefillReportsProgressWhileItRunsAndFramesGoOn)
{
    TempDataDir dir;
    auto db = SQLite::create();
    ASSERT_TRUE(repaired(db));
    RawSqlite raw;
    raw.execOrFail("INSERT INTO articles (id, title) VALUES (1, 'before')");

    constexpr int kRows = 20000;
    int frames = 0;
    const Clock::TimerId frameTimer = Clock::setInterval(5, [&] { ++frames; });
    struct Seen
    {
        int current;
        int total;
        int frames;
    };
    QList<Seen> progress;
    QStringList visibleAtFirst;
    bool finalBeforeProgress = false;
    // Only the address of key matters: it marks both listeners so that one call can remove them.
    int key = 0;
    db->addEventListener("sqlProgress", &key, [&](const CustomEvent& e) {
        progress.append(
            {e.params().value("current").toInt(), e.params().value("total").toInt(), frames});
        if (progress.size() == 1) {
            // Another connection still sees the table as it was: the refill has not ended.
            visibleAtFirst = raw.texts("SELECT title FROM articles");
        }
    });
    EventRecorder finals(db->dispatcher(), kFinals);
    // The first row, each hundredth of the rows and the last: what a count on the screen needs.
    QList<int> expected{1};
    // With 20000 rows the step is 200, so the list is 1, 200, 400 and so on up to 20000: 101
    // entries.
    for (int n = kRows / 100; n <= kRows; n += kRows / 100) {
        expected << n;
    }
    db->addEventListener("sqlComplete", &key, [&](const CustomEvent&) {
        finalBeforeProgress = progress.size() < expected.size();
    });
    db->_sqlAutoInsert("articles", articles(kRows, "new"), "truncate");
    const auto done = finals.waitFor(kFinals, 60000);
    // The timer and the listeners hold references to locals of this test. They go before the first
    // ASSERT, which may leave the function early.
    Clock::clearTimer(frameTimer);
    db->removeAllListeners(&key);

    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->type(), "sqlComplete");
    EXPECT_EQ(done->params().value("last_id").toInt(), kRows);
    EXPECT_FALSE(finalBeforeProgress);
    // Fatal on a mismatch, because the loop below indexes progress by the positions of expected.
    ASSERT_EQ(progress.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(progress[i].current, expected[i]);
        ASSERT_EQ(progress[i].total, kRows);
    }
    EXPECT_EQ(visibleAtFirst, QStringList({"before"}));
    // The frame timer fired between the first and the last progress event: the UI thread
    // was free while the rows were written.
    EXPECT_GT(progress.last().frames, progress.first().frames);
    EXPECT_EQ(raw.texts("SELECT count(*) FROM articles"), QStringList({QString::number(kRows)}));
}

TEST(SQLiteWorker, TheGroupRunsOnTheWorkerAndIsReleasedOnThisThread)
{
    // Records the thread on which the group's captured values are released.
    struct Probe
    {
        std::thread::id* releasedOn;
        ~Probe() { *releasedOn = std::this_thread::get_id(); }
    };
    const std::thread::id ui = std::this_thread::get_id();
    for (const bool openable : {true, false}) {
        SCOPED_TRACE(openable ? "committed" : "the file cannot be opened");
        TempDataDir dir;
        if (!openable) {
            // A directory standing under the database's name makes the open fail, since SQLite
            // cannot open a directory as a database file.
            ASSERT_TRUE(QDir(dir.path()).mkdir("data.db"));
        }
        auto db = SQLite::create();
        std::thread::id ranOn;
        std::thread::id releasedOn;
        auto probe = std::make_shared<Probe>(Probe{&releasedOn});
        EventRecorder rec(db->dispatcher(), kFinals);
        db->_sqlTransaction([probe, &ranOn](SQLite::Batch&) {
            ranOn = std::this_thread::get_id();
            return true;
        });
        // Gives up the test's own reference, so that the captured copy alone decides when and
        // where the shared Probe dies.
        probe.reset();
        ASSERT_TRUE(rec.waitFor(kFinals).has_value());
        EXPECT_EQ(rec.types(), QStringList({openable ? "sqlComplete" : "sqlError"}));
        if (openable) {
            EXPECT_NE(ranOn, ui);
        }
        EXPECT_EQ(releasedOn, ui);
    }
}

TEST(SQLiteWorker, ADroppedObjectRunsEverythingQueuedOnItInOrder)
{
    TempDataDir dir;
    auto db = SQLite::create();
    ASSERT_TRUE(repaired(db));
    int delivered = 0;
    int holder = 0;
    for (const char* type : {"sqlComplete", "sqlError", "sqlProgress"}) {
        db->addEventListener(type, &holder, [&](const CustomEvent&) { ++delivered; });
    }
    db->_sqlAutoInsert("articles", articles(3000, "a"), "truncate");
    db->_sqlTransaction([](SQLite::Batch& b) {
        return b.query("UPDATE articles SET title = 'b' WHERE id <= 1000").has_value();
    });
    db->_sqlQuery("DELETE FROM articles WHERE id > 2000");
    db->_sqlAutoInsert("deposits", {QVariantMap{{"id", "new"}, {"note", "last"}}});
    // Listeners are taken off before the event loop runs again, so no answer may reach them,
    // however much work is still queued.
    db->removeAllListeners(&holder);
    db.reset();
    testloop::runUntilIdle();

    EXPECT_EQ(delivered, 0);
    RawSqlite raw;
    // The counts depend on the order. 3000 rows titled a, then ids 1 to 1000 become b, then ids
    // above 2000 go: 1000 of each stay. Had the delete run before the refill, 2000 rows titled a
    // would be left.
    EXPECT_EQ(raw.texts("SELECT title || ':' || count(*) FROM articles GROUP BY title "
                        "ORDER BY title"),
              QStringList({"a:1000", "b:1000"}));
    EXPECT_EQ(raw.texts("SELECT note FROM deposits"), QStringList({"last"}));
}

// The application ends with work still queued on an object: the work runs to its end and the
// program exits cleanly. The test runs itself as a child process that quits at once.
TEST(SQLiteWorker, TheProgramEndingWithWorkQueuedLosesNoWrite)
{
    // The same test body plays both roles: with the variable set it is the child, which queues its
    // work in the parent's directory and returns without waiting.
    if (qEnvironmentVariableIsSet(kChildDirVar)) {
        AppPaths::setDataDir(qEnvironmentVariable(kChildDirVar));
        // Held only by the work in flight; nothing waits for the answers.
        auto db = SQLite::create();
        db->_repairTables();
        db->_sqlAutoInsert("articles", articles(5000, "x"), "truncate");
        db->_sqlTransaction([](SQLite::Batch& b) {
            return b.insert("deposits", {QVariantMap{{"note", "committed"}}}).has_value();
        });
        return;
    }
    TempDataDir dir;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildDirVar, dir.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The filter must match this test's suite and name exactly. After a rename the child would run
    // no test, and the row counts below would fail.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=SQLiteWorker.TheProgramEndingWithWorkQueuedLosesNoWrite"});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    RawSqlite raw;
    EXPECT_EQ(raw.texts("SELECT count(*) FROM articles"), QStringList({"5000"}));
    EXPECT_EQ(raw.texts("SELECT note FROM deposits"), QStringList({"committed"}));
}

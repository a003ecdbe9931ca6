/*
 * Tests the article search index at two levels. The first fixture runs the sales scene with a
 * simulated back office, compares indexed search with the plain scan and follows a stale index
 * through the screen and the next pull. The second works on a bare database file and checks when
 * the index counts as fresh and how many pages that check reads. In both, the freshness statement
 * returns one row for a current index and none for a stale one.
 */
#include "SalesScene.h"

#include "backoffice/ArticleSearchIndex.h"
#include "core/SQLite.h"
#include "sales/screenMainInvoice/ArtList.h"
#include "sales/screenMainInvoice/ArtListSearchItem.h"
#include "support/EventLoop.h"
#include "support/LayerQuery.h"
#include "support/RawSqlite.h"
#include "support/TempDataDir.h"

#include <sqlite3.h>

namespace {

class ArticleSearchIndexTest : public SalesScene
{
protected:
    // Asks the simulator for a large catalogue, so that broad queries such as "G00" run into the
    // limit of 50 rows.
    void SetUp() override { setUpWith({"--catalogue", "3000"}); }
    // Keeps the order of the rows, so comparing two of these lists compares the ranking as well as
    // the hits.
    QList<int> ids(const QVariantList& found)
    {
        QList<int> out;
        for (const QVariant& v : found) {
            out << v.toMap().value("id").toInt();
        }
        return out;
    }
};

} // namespace

// Runs the same text through the indexed and the plain statement and expects equal ids in equal
// order. The plain scan is the reference: a change to matching, sorting or the limit has to be
// made in both statements, or this test fails.
TEST_F(ArticleSearchIndexTest, TheIndexFindsWhatThePlainScanFindsInItsOrder)
{
    ASSERT_EQ(rows(ArticleSearchIndex::freshStatement()).size(), 1) << "the pull builds the index";
    // Mixes letter case, letters with diacritics, beginnings of codes and bar codes, several words
    // and a text such as "zzz".
    const QStringList queries = {"čok", "Čok",    "ČOKOLADNI",       "žur",
                                 "Żur", "G00012", "590000000",       "sok 1",
                                 "ŠUM", "zzz",    "Dżemowy ciastko", "G00"};
    for (const QString& q : queries) {
        const QVariantList indexed =
            rows(ArticleSearchIndex::searchStatement(), ArticleSearchIndex::values(q));
        const QVariantList plain =
            rows(ArticleSearchIndex::plainStatement(), ArticleSearchIndex::plainValues(q));
        EXPECT_EQ(ids(indexed), ids(plain)) << q.toStdString();
        EXPECT_LE(indexed.size(), 50);
    }
    // Exactly 50 shows that the limit is reached here, so the comparison above also covers which
    // rows are cut off.
    EXPECT_EQ(rows(ArticleSearchIndex::searchStatement(), ArticleSearchIndex::values("G00")).size(),
              50);
    // Diacritics count: "cokoladni" without the caron finds nothing, although "ČOKOLADNI" is among
    // the queries above.
    EXPECT_TRUE(rows(ArticleSearchIndex::searchStatement(), ArticleSearchIndex::values("cokoladni"))
                    .isEmpty());
    // A double quote in the text is a character of the phrase, not the statement's.
    EXPECT_TRUE(sql(ArticleSearchIndex::searchStatement(), ArticleSearchIndex::values("a\"b OR c"))
                    .has_value());

    // The file with the index still passes the start-up repair.
    EXPECT_TRUE(testsql::repair(*check));
}

// Writes an article behind the back of the index and searches for it through the menu. The screen
// has to find it although the index does not know it, which shows that a stale index is not used
// for the answer.
TEST_F(ArticleSearchIndexTest, AStaleIndexIsPassedOverAndTheNextPullRebuildsIt)
{
    showSales();
    // Inserted after the pull of the set-up, so the index was built without this row.
    ASSERT_TRUE(sql(
        "INSERT INTO articles (id, code, title, price) VALUES (99001, 'N1', 'Čokoladni novi', 1)"));
    EXPECT_TRUE(rows(ArticleSearchIndex::freshStatement()).isEmpty());
    menu->searchGo("novi");
    ASSERT_TRUE(waitFor([this] { return screen->artList() != nullptr; }));
    ASSERT_EQ(screen->artList()->_items().size(), 1);
    EXPECT_EQ(static_cast<ArtListSearchItem*>(screen->artList()->_items().first())->titleText(),
              "Čokoladni novi");

    clock.reset(); // the pull runs on the real clock
    pull({"articles"});
    EXPECT_EQ(rows(ArticleSearchIndex::freshStatement()).size(), 1);
    // The pull replaced the articles with those of the back office, so the row inserted by hand is
    // gone from the table and must be gone from the index too.
    EXPECT_TRUE(
        rows(ArticleSearchIndex::searchStatement(), ArticleSearchIndex::values("novi")).isEmpty());
    // The scene's waiting helpers advance this clock without checking that it is there, so it has
    // to exist again before any of them is used.
    clock.emplace(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
}

namespace {

// A data directory with `articles` stored and the index built from them.
class FreshnessTest : public ::testing::Test
{
protected:
    // The repair has to come first: it provides the tables that store() fills.
    void SetUp() override
    {
        db = SQLite::create();
        ASSERT_TRUE(testsql::repair(*db));
    }
    // The event loop is drained before the connection goes, so work already queued still finds it,
    // and again afterwards for what its closing queues.
    void TearDown() override
    {
        testloop::runUntilIdle();
        db.reset();
        testloop::runUntilIdle();
    }
    // Adds articles with ids from..to, both ends included: store(1, 3) gives the codes A1, A2 and
    // A3. Later calls must continue with unused ids, as 1..100 and then 101..20000 do. A failed
    // ASSERT leaves this helper but not the test that called it.
    void store(int from, int to)
    {
        ASSERT_TRUE(raw.exec(QString("WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 "
                                     "FROM n WHERE i < %2) INSERT INTO articles (id, code, "
                                     "bar_code, title) SELECT i, 'A' || i, '383' || i, "
                                     "'Artikel ' || i FROM n")
                                 .arg(from)
                                 .arg(to)))
            << raw.error().toStdString();
    }
    // Turns the callback into a result by running the event loop until it arrives. The optional
    // tells "no answer yet" from "answered false"; a time-out after 30 seconds and a failed build
    // both come back as false.
    bool rebuild()
    {
        std::optional<bool> built;
        ArticleSearchIndex::_rebuild([&built](bool ok) { built = ok; });
        return testloop::runUntil([&built] { return built.has_value(); }, 30000) && *built;
    }
    // A statement that fails becomes an empty list here, so an error reads as stale and not as
    // fresh.
    bool fresh()
    {
        return raw.column(ArticleSearchIndex::freshStatement()).value_or(QVariantList{}).size() ==
               1;
    }
    // The pages of the file the check reads (prepared first, so the schema is not counted).
    int pagesOfTheCheck()
    {
        sqlite3_stmt* s = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(raw.handle(), ArticleSearchIndex::freshStatement().toUtf8(),
                                     -1, &s, nullptr),
                  SQLITE_OK);
        int current = 0;
        int highest = 0;
        // The last argument 1 sets the counter back to zero, so the pages touched by earlier
        // statements on this connection are left out.
        sqlite3_db_status(raw.handle(), SQLITE_DBSTATUS_CACHE_HIT, &current, &highest, 1);
        sqlite3_db_status(raw.handle(), SQLITE_DBSTATUS_CACHE_MISS, &current, &highest, 1);
        // Steps to the end, since the pages are read while the statement runs and not when it is
        // prepared.
        while (sqlite3_step(s) == SQLITE_ROW) {
        }
        sqlite3_finalize(s);
        int hits = 0;
        int misses = 0;
        sqlite3_db_status(raw.handle(), SQLITE_DBSTATUS_CACHE_HIT, &hits, &highest, 0);
        sqlite3_db_status(raw.handle(), SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 0);
        // A page already in the cache counts as a hit and one fetched from the file as a miss. The
        // sum therefore does not depend on how warm the cache is.
        return hits + misses;
    }
    // Declared before the connections, so it is constructed before them and destroyed after them.
    TempDataDir dir;
    std::shared_ptr<SQLite> db;
    RawSqlite raw;
};

} // namespace

// The check at every keystroke reads as much of the file over a large catalogue as over a
// small one: it does not count the articles.
TEST_F(FreshnessTest, TheCheckReadsNoMoreOfALargeCatalogueThanOfASmallOne)
{
    store(1, 100);
    ASSERT_TRUE(rebuild());
    ASSERT_TRUE(fresh());
    const int small = pagesOfTheCheck();
    // Makes the index stale, which is why it is rebuilt before the second measurement.
    store(101, 20000);
    ASSERT_TRUE(rebuild());
    ASSERT_TRUE(fresh());
    // One page more is allowed, since a larger table can have a tree one level deeper.
    EXPECT_LE(pagesOfTheCheck(), small + 1) << "pages read over 100 articles: " << small;
}

// Whatever changes the articles after the build makes the index stale until the next build;
// the start-up repair of a current file does not.
TEST_F(FreshnessTest, AnyChangeOfTheArticlesAfterTheBuildMakesTheIndexStale)
{
    // The changes add up on one table, so their order matters: the update and the deletes need the
    // rows stored below, and the DROP comes last because it leaves no articles. The fourth one
    // deletes id 1 and inserts another row as id 1, so neither the number of rows nor the highest
    // id moves; a check built on those two alone would miss it.
    const QList<std::pair<const char*, QString>> changes = {
        {"an article added", "INSERT INTO articles (id, code, title) VALUES (9001, 'N', 'Novi')"},
        {"a title changed", "UPDATE articles SET title = 'Drugo' WHERE id = 7"},
        {"an article removed", "DELETE FROM articles WHERE id = 8"},
        {"a low id removed and a high one added",
         "DELETE FROM articles WHERE id = 1; INSERT INTO articles (id, title) VALUES (1, 'X')"},
        {"the table made anew",
         "DROP TABLE articles; CREATE TABLE articles (id INTEGER PRIMARY KEY, code CHAR(50), "
         "bar_code CHAR(50), title CHAR(255))"},
    };
    store(1, 50);
    for (const auto& [what, sql] : changes) {
        // Each change starts from a fresh index; otherwise the staleness left by the previous one
        // would hide a change that goes unnoticed.
        ASSERT_TRUE(rebuild()) << what;
        ASSERT_TRUE(fresh()) << what;
        ASSERT_TRUE(raw.exec(sql)) << what << ": " << raw.error().toStdString();
        EXPECT_FALSE(fresh()) << what;
    }

    // A refill outside the pull replaces the table too.
    ASSERT_TRUE(rebuild());
    // Attached before the insert is started, so that its event cannot pass unrecorded.
    EventRecorder rec(db->dispatcher(), {"sqlComplete", "sqlError"});
    db->_sqlAutoInsert("articles", {QVariantMap{{"id", 3}, {"title", "Kava"}}}, "truncate");
    ASSERT_EQ(rec.waitFor({"sqlComplete", "sqlError"})->type(), "sqlComplete");
    EXPECT_FALSE(fresh()) << "a refill";

    ASSERT_TRUE(rebuild());
    ASSERT_TRUE(testsql::repair(*db));
    EXPECT_TRUE(fresh()) << "the repair of a current file";

    // Marked stale before a pull replaces the articles.
    bool invalidated = false;
    ArticleSearchIndex::_invalidate([&invalidated] { invalidated = true; });
    ASSERT_TRUE(testloop::runUntil([&invalidated] { return invalidated; }));
    EXPECT_FALSE(fresh()) << "invalidated";
    // Has to work without a rebuild in between, as a pull writes its articles while the index is
    // marked stale.
    EXPECT_TRUE(raw.exec("INSERT INTO articles (id, title) VALUES (9002, 'Po')"))
        << "the articles can be written while it is stale: " << raw.error().toStdString();
}

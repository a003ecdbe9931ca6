#include "SalesScene.h"

#include "backoffice/ArticleSearchIndex.h"
#include "sales/screenMainInvoice/ArtList.h"
#include "sales/screenMainInvoice/ArtListSearchItem.h"
#include "support/EventLoop.h"

namespace {

class ArticleSearchIndexTest : public SalesScene
{
protected:
    void SetUp() override { setUpWith({"--catalogue", "3000"}); }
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

TEST_F(ArticleSearchIndexTest, TheIndexFindsWhatThePlainScanFindsInItsOrder)
{
    ASSERT_EQ(rows(ArticleSearchIndex::freshStatement()).size(), 1) << "the pull builds the index";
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
    EXPECT_EQ(rows(ArticleSearchIndex::searchStatement(), ArticleSearchIndex::values("G00")).size(),
              50);
    EXPECT_TRUE(rows(ArticleSearchIndex::searchStatement(), ArticleSearchIndex::values("cokoladni"))
                    .isEmpty());
    // A double quote in the text is a character of the phrase, not the statement's.
    EXPECT_TRUE(sql(ArticleSearchIndex::searchStatement(), ArticleSearchIndex::values("a\"b OR c"))
                    .has_value());

    // The file with the index still passes the start-up repair.
    EventRecorder rec(check->dispatcher(), {"sqlRepairComplete", "sqlRepairError"});
    check->_repairTables();
    const auto done = rec.waitFor({"sqlRepairComplete", "sqlRepairError"});
    ASSERT_TRUE(done);
    EXPECT_EQ(done->type(), "sqlRepairComplete");
}

TEST_F(ArticleSearchIndexTest, AStaleIndexIsPassedOverAndTheNextPullRebuildsIt)
{
    showSales();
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
    EXPECT_TRUE(
        rows(ArticleSearchIndex::searchStatement(), ArticleSearchIndex::values("novi")).isEmpty());
    clock.emplace(QDateTime(QDate(2026, 3, 14), QTime(10, 0)));
}

#include "SyncFixture.h"

#include "backoffice/ReplyGuard.h"
#include "backoffice/Sync/Sync.h"
#include "backoffice/Sync/SyncStep.h"
#include "backoffice/ZelvikAPI.h"
#include "core/Settings.h"

#include "support/LoopTurns.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

using SyncPullTest = SyncFixture;

TEST_F(SyncPullTest, EmployeesReplaceTheTableWithProgressTexts)
{
    exec("INSERT INTO employees (id, name, pin_num) VALUES (99, 'Gone', '9999')");
    const Run r = sync({"employees"});
    ASSERT_EQ(r.finalType(), "syncComplete");
    EXPECT_EQ(r.text2s(), (QStringList{"1 / 3", "2 / 3", "Done successfully!"}));
    EXPECT_TRUE(r.texts().contains("Retrieving Employees data..."));
    EXPECT_EQ(
        r.texts().mid(r.texts().size() - 3),
        (QStringList{"Updating Employees...", "Updating Employees...", "Updating Employees..."}));
    EXPECT_EQ(count("employees"), 3);
    EXPECT_EQ(count("employees", "id = 99"), 0);
    const QVariantMap ana = rows("SELECT * FROM employees WHERE pin_num = '1234'").value(0).toMap();
    EXPECT_EQ(ana.value("name"), "Ana");
    EXPECT_EQ(ana.value("manager").toInt(), 1);
    EXPECT_EQ(ana.value("image_file_local"), "");
}

TEST_F(SyncPullTest, PositionsAndTemplates)
{
    Settings::_writeLocalSettings("positions", "1");
    Settings::_writeLocalSettings("orders", "0");
    Settings::_writeLocalSettings("delivery_orders", "1");
    Settings::_writeLocalPrintTemplates("order", "old order template");
    const Run r = sync({"positions", "print_templates"});
    ASSERT_EQ(r.finalType(), "syncComplete");
    EXPECT_GT(count("positions"), 12);
    EXPECT_GT(count("positions", "sub_id = 0"), 0);
    EXPECT_FALSE(Settings::printTemplate("invoice").isEmpty());
    EXPECT_FALSE(Settings::printTemplate("delivery_order").isEmpty());
    // Open orders are off: their template is not asked for, so it is cleared.
    EXPECT_TRUE(Settings::printTemplate("order").isEmpty());
    const QVariantMap fields = m_sim->requests().last().value("fields").toMap();
    EXPECT_EQ(fields.value("invoice"), "1");
    EXPECT_EQ(fields.value("delivery_order"), "1");
    EXPECT_FALSE(fields.contains("order"));
}

TEST_F(SyncPullTest, ArticlesCategoriesAndLinks)
{
    exec("INSERT INTO articles (id, title) VALUES (5000, 'Old')");
    const Run r = sync({"articles"});
    ASSERT_EQ(r.finalType(), "syncComplete") << r.statuses().join("\n").toStdString();
    EXPECT_EQ(count("articles"), 41);
    EXPECT_EQ(count("articles", "id = 5000"), 0);
    EXPECT_EQ(count("categories"), 6);
    EXPECT_EQ(count("categories_links"), 42);
    EXPECT_EQ(value("SELECT MIN(id) || '-' || MAX(id) FROM categories_links"), "1-42");
    // The counts arrive while the rows are written, as the database runs apart from the UI
    // thread: each of them, in order, the last one reading "Done successfully!".
    const QStringList statuses = r.statuses();
    QStringList expected{"Updating Articles... | "};
    for (int i = 1; i < 41; ++i) {
        expected << QString("Updating Articles... | %1 / 41").arg(i);
    }
    expected << "Updating Articles... | Done successfully!";
    EXPECT_EQ(statuses.filter("Updating Articles...").join("\n"), expected.join("\n"));
    EXPECT_TRUE(statuses.contains("Updating Categories... | "));
    EXPECT_TRUE(statuses.contains("Linking Categories with Articles... | 41 / 42"));
    EXPECT_EQ(statuses.last(), "Linking Categories with Articles... | Done successfully!");
    const QVariantMap a = rows("SELECT * FROM articles ORDER BY id LIMIT 1").value(0).toMap();
    EXPECT_EQ(a.value("code"), "A001");
    EXPECT_EQ(a.value("bar_code").toString().size(), 13);
}

TEST_F(SyncPullTest, AnArticleReplyLackingAListTouchesNoTable)
{
    exec("INSERT INTO articles (id, title) VALUES (5000, 'Old')");
    exec("INSERT INTO categories (id, title) VALUES (70, 'Old')");
    fault("get_articles", "no_data");
    const Run r = sync({"articles"});
    EXPECT_EQ(r.finalType(), "syncError");
    EXPECT_EQ(r.error(), 2);
    EXPECT_EQ(count("articles", "id = 5000"), 1);
    EXPECT_EQ(count("categories", "id = 70"), 1);
}

// A back office that answers the pull badly, cut off by the client's bounds: the run ends
// with its error and the stored catalogue stays as it was. The reply cap is lowered to 1 MiB
// (256 MiB by default) so that the enormous reply is reached quickly.
TEST_F(SyncPullTest, AnArticleReplyCutOffByABoundKeepsTheStoredCatalogue)
{
    exec("INSERT INTO articles (id, title) VALUES (5000, 'Old')");
    exec("INSERT INTO categories (id, title) VALUES (70, 'Old')");
    ZelvikAPI::setMaxReplyBytes(1024 * 1024);
    fault("get_articles", "huge", "20");
    const Run r = sync({"articles"});
    ZelvikAPI::setMaxReplyBytes(ReplyGuard::kDefaultMaxBytes);
    EXPECT_EQ(r.finalType(), "syncError");
    EXPECT_EQ(count("articles"), 1);
    EXPECT_EQ(count("articles", "id = 5000"), 1);
    EXPECT_EQ(count("categories", "id = 70"), 1);
}

// A step that refills a table from a list of its own, so that one row can be made to fail.
class ListRefill : public SyncStep
{
public:
    explicit ListRefill(const QJsonArray& list)
        : m_json(QJsonDocument(list).toJson(QJsonDocument::Compact))
    {
    }
    void _exec() override
    {
        refillFromJson(
            "articles", m_json, JsonScan::elements(m_json, {0, m_json.size()}).value(),
            [](const QJsonObject& o) {
                return QVariantMap{{"id", o.value("id").toVariant()},
                                   {"title", o.value("title").toVariant()}};
            },
            [this](qint64 current, qint64 total) { progress << progressText(current, total); },
            [this] { complete(); });
    }
    QStringList progress;

private:
    QByteArray m_json;
};

TEST_F(SyncPullTest, AFailedRefillLeavesTheOldTableWhole)
{
    exec("INSERT INTO articles (id, title) VALUES (1, 'Kava'), (2, 'Čaj')");
    QJsonArray list;
    for (int i = 1; i <= 1200; ++i) {
        list.append(QJsonObject{{"id", i + 10}, {"title", QString("Nov %1").arg(i)}});
    }
    // A row id the table cannot take, well after the first batches were written.
    list.append(QJsonObject{{"id", "x"}, {"title", "Broken"}});
    auto step = std::make_shared<ListRefill>(list);
    EventRecorder rec(step->dispatcher(), kSyncEvents);
    step->_exec();
    const auto end = rec.waitFor({"syncComplete", "syncError"}, 20000);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->type(), "syncError");
    EXPECT_EQ(value("SELECT group_concat(title, ',') FROM articles"), "Kava,Čaj");

    // The same list without the broken row replaces the table, a repeated id keeping its later
    // element; statuses go to row 100, then every hundredth and the last.
    list.removeLast();
    list.append(QJsonObject{{"id", 11}, {"title", "Later"}});
    auto again = std::make_shared<ListRefill>(list);
    EventRecorder rec2(again->dispatcher(), kSyncEvents);
    again->_exec();
    const auto done = rec2.waitFor({"syncComplete", "syncError"}, 20000);
    ASSERT_TRUE(done && done->type() == "syncComplete");
    EXPECT_EQ(count("articles"), 1200);
    EXPECT_EQ(value("SELECT title FROM articles WHERE id = 11"), "Later");
    ASSERT_FALSE(again->progress.isEmpty());
    EXPECT_EQ(again->progress.last(), "1201 / 1201");
    EXPECT_LE(again->progress.size(), 100 + 12 + 1);
    for (int i = 1; i < again->progress.size(); ++i) {
        EXPECT_LT(again->progress[i - 1].section(' ', 0, 0).toInt(),
                  again->progress[i].section(' ', 0, 0).toInt());
    }
}

} // namespace

// A catalogue large enough that finding its lists takes many turns of the loop.
class LargeCatalogueTest : public SyncFixture
{
protected:
    void SetUp() override { startWith({"--catalogue", "20000"}); }
};

// The lists of the catalogue are found beside the UI thread: between the reply's answer and the
// first row's status the UI thread keeps its turns (none, were they scanned at once).
TEST_F(LargeCatalogueTest, TheCatalogueIsScannedWhileTheUiThreadKeepsTurning)
{
    LoopTurns turns;
    int turnsAtReply = -1;
    int turnsAtUpdating = -1;
    int key = 0;
    ZelvikAPI::addEventListener("complete", &key, [&](const CustomEvent& e) {
        if (e.params().value("data").typeId() == QMetaType::QByteArray) {
            turnsAtReply = turns.count();
        }
    });
    Sync::addEventListener("syncStatus", &key, [&](const CustomEvent& e) {
        if (turnsAtUpdating < 0 && e.params().value("text") == "Updating Articles...") {
            turnsAtUpdating = turns.count();
        }
    });
    const Run r = sync({"articles"});
    ZelvikAPI::removeAllListeners(&key);
    Sync::removeAllListeners(&key);
    ASSERT_EQ(r.finalType(), "syncComplete") << r.statuses().join("\n").toStdString();
    ASSERT_GE(turnsAtReply, 0);
    EXPECT_GT(turnsAtUpdating, turnsAtReply);
    EXPECT_EQ(count("articles"), 20000);
}

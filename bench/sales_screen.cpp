// The sales screen over a catalogue of 100,000 articles pulled from the back-office simulator
// into a real data.db: article searches typed as a user types (each prefix of three characters
// or more, to its "sqlComplete") through the trigram index and through the plain scan, over
// 10,000, 300,000 and 100,000 articles, each with the ratio of its median to the one over
// 10,000 (target for the index: within 1.5 times at 300,000, p99 at most 8 ms at 100,000); the
// index's rebuild; a tap on the largest category to its drawn grid (and, untimed, until the
// whole category is read); a line added to and merged into a 200-line receipt with the new
// totals.
#include "BenchSupport.h"

#include "backoffice/ArticleSearchIndex.h"
#include "backoffice/BackofficeSim.h"
#include "backoffice/Sync/Sync.h"
#include "backoffice/ZelvikAPI.h"
#include "core/LangPack.h"
#include "core/SQLite.h"
#include "core/Settings.h"
#include "sales/screenMainInvoice/ArtList.h"
#include "sales/screenMainInvoice/CatsList.h"
#include "sales/screenMainInvoice/InvoiceList.h"
#include "sales/screenMainInvoice/ScreenInvoice.h"
#include "shell/GlobalStore.h"
#include "ui/Stage.h"

#include "support/EventLoop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

// The number after --catalogue on the command line, or 100,000 when the option is absent or stands
// last with no value.
int articleCount()
{
    const QStringList args = QCoreApplication::arguments();
    const int i = static_cast<int>(args.indexOf(QStringLiteral("--catalogue")));
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1).toInt() : 100000;
}

// A working register with its own data folder and simulator. The constructor goes in the order the
// steps depend on: settings, tables, the running simulator, the login, then the pull of settings
// and articles. `ready` turns true only at the very end, so callers must check it before they use
// the data.
struct Register
{
    bench::DataDir dir{QStringLiteral("sales")};
    std::unique_ptr<BackofficeSim> sim;
    bool ready = false;

    explicit Register(int articles)
    {
        qputenv("ZELVIK_SECRET_STORE", "file");
        Settings::_init();
        auto db = SQLite::create();
        bool repaired = false;
        db->addEventListener(QStringLiteral("sqlRepairComplete"), &repaired,
                             [&repaired](const CustomEvent&) { repaired = true; });
        db->_repairTables();
        testloop::runUntil([&repaired] { return repaired; }, 10000);
        sim = std::make_unique<BackofficeSim>(
            QStringList{QStringLiteral("--catalogue"), QString::number(articles)});
        if (!sim->start()) {
            // Leaves `ready` false, which the benchmarks report as an error instead of measuring
            // an empty catalogue.
            return;
        }
        sim->pointRegisterAtIt();
        Settings::_writeLocalEncryptedSettings(QStringLiteral("user"), BackofficeSim::demoUser());
        Settings::_writeLocalEncryptedSettings(QStringLiteral("pass"),
                                               BackofficeSim::demoPassword());
        Settings::_writeLocalSettings(QStringLiteral("code"), BackofficeSim::demoCode());
        LangPack::_loadLangPack(QStringLiteral("en"));
        ZelvikAPI::_init(QStringLiteral("en"));
        Sync::_init();
        QString end;
        // Any of the three ends the wait, and `end` keeps which one it was. If none comes within
        // five minutes it stays empty, which also counts as not ready.
        for (const char* t : {"syncComplete", "syncError", "syncAuthError"}) {
            Sync::addEventListener(QLatin1String(t), &end,
                                   [&end](const CustomEvent& e) { end = e.type(); });
        }
        Sync::_exec({QStringLiteral("settings"), QStringLiteral("articles")});
        testloop::runUntil([&end] { return !end.isEmpty(); }, 300000);
        Sync::removeAllListeners(&end);
        ready = end == QLatin1String("syncComplete");
    }
};

// The register over a catalogue of `articles`, pulled when the size changes.
Register& reg(int articles = articleCount())
{
    // Holds one register at a time, since settings, API and sync are used through static calls and
    // could not serve two.
    static std::unique_ptr<Register> r;
    static int size = 0;
    if (!r || size != articles) {
        // Destroys the old register before the new one is built. Assigning alone would construct
        // the second while the first still exists.
        r.reset();
        r = std::make_unique<Register>(articles);
        size = articles;
    }
    return *r;
}

// One statement to its completion, in milliseconds; the rows through `out`.
double timed(SQLite& db, const QString& statement, const QVariantMap& values,
             QVariantList* out = nullptr)
{
    // Both the flag that ends the wait and the key under which the listeners are removed. After an
    // sqlError `out` stays as the caller passed it.
    bool done = false;
    db.addEventListener(QStringLiteral("sqlComplete"), &done, [&](const CustomEvent& e) {
        done = true;
        if (out) {
            *out = e.params().value(QStringLiteral("data")).toList();
        }
    });
    db.addEventListener(QStringLiteral("sqlError"), &done,
                        [&](const CustomEvent&) { done = true; });
    QElapsedTimer t;
    // Started after the listeners are in place, so the figure covers the query and its way back
    // through the event loop.
    t.start();
    db._sqlQuery(statement, values);
    testloop::runUntil([&done] { return done; }, 10000);
    db.removeAllListeners(&done);
    return t.nsecsElapsed() / 1e6;
}

// What a user types, one query a prefix: common, rare and absent words, codes, bar codes.
QStringList typedQueries()
{
    // Each word gives one query for each length from three characters up: "sok" gives one,
    // "čokoladni" seven, and the whole list 45.
    QStringList out;
    for (const QString& word :
         {QStringLiteral("čokoladni"), QStringLiteral("sok"), QStringLiteral("Śliwkowy pierożek"),
          QStringLiteral("qqqxyz"), QStringLiteral("G012345"), QStringLiteral("5900000"),
          QStringLiteral("žur"), QStringLiteral("miód 9999")}) {
        for (int n = 3; n <= word.size(); ++n) {
            out << word.left(n);
        }
    }
    return out;
}

// The nearest sample, without interpolation; it takes a copy because it sorts. With the 135
// samples of three iterations, p = 0.99 gives 0.99 * 134 + 0.5 = 133.16, so index 133, the second
// slowest. An empty list gives 0.
double percentile(QList<double> v, double p)
{
    std::sort(v.begin(), v.end());
    if (v.isEmpty()) {
        return 0;
    }
    return v.at(
        std::min<qsizetype>(v.size() - 1, static_cast<qsizetype>(p * (v.size() - 1) + 0.5)));
}

void BM_SearchAsTyped(benchmark::State& state)
{
    const bool indexed = state.range(0) == 1;
    const int articles = static_cast<int>(state.range(1));
    // May pull a whole catalogue when the size changes, which is why it comes before the timed
    // loop.
    if (!reg(articles).ready) {
        state.SkipWithError("the simulator or the pull failed");
        return;
    }
    auto db = SQLite::create();
    QList<double> samples;
    QList<double> freshness;
    for (auto _ : state) {
        for (const QString& q : typedQueries()) {
            double ms = 0;
            if (indexed) {
                // As the screen does: is the index current, then the search itself.
                freshness << timed(*db, ArticleSearchIndex::freshStatement(), {});
                // The check counts towards the search, because the user waits for both. It is also
                // kept apart so its share can be reported.
                ms += freshness.last();
                ms += timed(*db, ArticleSearchIndex::searchStatement(),
                            ArticleSearchIndex::values(q));
            } else {
                ms += timed(*db, ArticleSearchIndex::plainStatement(),
                            ArticleSearchIndex::plainValues(q));
            }
            samples << ms;
        }
    }
    // Taken over single queries. The library's own time is that of an iteration, which is the
    // whole list of words.
    state.counters["p50_ms"] = percentile(samples, 0.5);
    state.counters["p99_ms"] = percentile(samples, 0.99);
    state.counters["queries"] = samples.size();
    if (indexed) {
        state.counters["fresh_p50_ms"] = percentile(freshness, 0.5);
    }
    // The key holds the method and the size, such as search/1/300000, and is compared with
    // search/1/10000. The index is thus compared only with itself, and the 10,000 runs have to be
    // registered before the larger ones.
    const QString figure = QStringLiteral("search/%1/").arg(indexed ? 1 : 0);
    bench::keepFigure(state, figure + QString::number(articles), percentile(samples, 0.5),
                      figure + QStringLiteral("10000"), "p50_ratio_to_10k");
}
// Grouped by size, so that each catalogue is pulled once; 100,000 last, for the benchmarks
// after these.
BENCHMARK(BM_SearchAsTyped)
    ->ArgNames({"index", "articles"})
    ->Args({1, 10000})
    ->Args({0, 10000})
    ->Args({1, 300000})
    ->Args({0, 300000})
    ->Args({1, 100000})
    ->Args({0, 100000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_IndexRebuild(benchmark::State& state)
{
    // Without an argument this asks for the command-line size, 100,000 by default. That is the
    // size the searches end with, so nothing is pulled again.
    if (!reg().ready) {
        state.SkipWithError("the simulator or the pull failed");
        return;
    }
    for (auto _ : state) {
        bool done = false;
        bool ok = false;
        QElapsedTimer t;
        t.start();
        ArticleSearchIndex::_rebuild([&](bool built) {
            done = true;
            ok = built;
        });
        testloop::runUntil([&done] { return done; }, 60000);
        // Manual time is given in seconds. It ends when the callback has run, and a timeout leaves
        // `ok` false and stops the benchmark.
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        if (!ok) {
            state.SkipWithError("the rebuild failed");
            break;
        }
    }
}
BENCHMARK(BM_IndexRebuild)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The sales screen on a stage of 960 by 720, ready for use once constructed: the constructor waits
// until the article list exists and has finished loading.
struct Scene
{
    Stage stage{OsInfo::Linux};
    ScreenInvoice* screen = nullptr;
    Scene()
    {
        stage.resize(QSize(960, 720));
        // The stage and scale are registered before the screen is created, so that they are in
        // place for whatever it looks up while it is built.
        GlobalStore::setObject(GlobalStore::STAGE, &stage);
        GlobalStore::setScale(1, 960, 720);
        GlobalStore::set(GlobalStore::SLIDER_USE_BITMAP, true);
        screen = new ScreenInvoice(stage.layer(Stage::Layer::Screens));
        screen->_show({{QStringLiteral("restart"), true}});
        testloop::runUntil(
            [this] { return screen->artList() != nullptr && !screen->articlesLoading(); }, 30000);
    }
    ~Scene()
    {
        // Runs before the members are destroyed, so the screen is gone before the stage whose
        // layer it was placed on.
        screen->_clearMemory();
        delete screen;
    }
    // Draws what the window shows, as a frame would.
    void draw()
    {
        // Painting into an image includes the cost of drawing without a visible window.
        QImage image(stage.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        stage.view()->render(&painter);
    }
};

void BM_LargestCategoryTap(benchmark::State& state)
{
    if (!reg().ready) {
        state.SkipWithError("the simulator or the pull failed");
        return;
    }
    Scene scene;
    // The category with the most links.
    auto db = SQLite::create();
    QVariantList rows;
    // Reuses the timing helper just to run a statement and get its rows; the returned time is
    // ignored.
    timed(*db,
          QStringLiteral("SELECT cat_id, COUNT(*) AS n FROM categories_links GROUP BY cat_id ORDER "
                         "BY n DESC LIMIT 1"),
          {}, &rows);
    const QVariant catId = rows.value(0).toMap().value(QStringLiteral("cat_id"));
    int tiles = 0;
    QList<double> whole;
    for (auto _ : state) {
        // From another tab to the largest one, as a tap would.
        QElapsedTimer t;
        ScrollListItem* target = nullptr;
        for (ScrollListItem* item : scene.screen->catsList()->_items()) {
            if (item->_itemData().value(QStringLiteral("cat_id")) == catId) {
                target = item;
            }
        }
        // Clears the selection before the clock starts, so each iteration begins from the same
        // state and the clearing isn't measured.
        scene.screen->catsList()->_unselectAll();
        t.start();
        // Sends the item's own tap event with its own parameters, so the screen reacts through its
        // usual listeners.
        target->dispatchEvent(target->tapEventType(), target->tapEventParams());
        testloop::runUntil(
            [&scene] {
                // Fetched again at each check, since there may be no list at that moment. The
                // first tiles are enough: the rest of the category may still be loading.
                ArtList* list = scene.screen->artList();
                return list && list->itemCount() > 0;
            },
            30000);
        scene.draw();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        // Not timed: the rest of the category, read while the grid is up.
        testloop::runUntil([&scene] { return !scene.screen->articlesLoading(); }, 30000);
        // The clock was not restarted, so this runs from the tap to the last article read, drawing
        // included.
        whole << t.nsecsElapsed() / 1e6;
        tiles = static_cast<int>(scene.screen->artList()->itemCount());
        scene.screen->catsList()->_unselectAll();
    }
    state.counters["tiles"] = tiles;
    state.counters["all_read_ms"] = percentile(whole, 0.5);
}
BENCHMARK(BM_LargestCategoryTap)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Times adding one article to a long receipt, either as a new line or merged into an existing one.
// The 200 lines are put in first, outside the timing.
void BM_ReceiptOf200Lines(benchmark::State& state)
{
    const bool merge = state.range(0) == 1;
    Stage stage(OsInfo::Linux);
    GlobalStore::setObject(GlobalStore::STAGE, &stage);
    GlobalStore::setScale(1, 960, 720);
    auto* list =
        new InvoiceList(QRectF(0, 101, 480, 394), nullptr, stage.layer(Stage::Layer::Screens));
    list->_render();
    double total = 0;
    // Keeps the total from the latest event, so the counter below shows what the list itself
    // announced.
    list->addEventListener(InvoiceList::UPDATE_TOTALS, &total, [&total](const CustomEvent& e) {
        total = e.params().value(QStringLiteral("total")).toDouble();
    });
    auto record = [](int id) {
        return QVariantMap{{QStringLiteral("id"), id},
                           {QStringLiteral("title"), QStringLiteral("Article %1").arg(id)},
                           {QStringLiteral("price"), 1.99},
                           {QStringLiteral("vat_calc"), 0.22},
                           {QStringLiteral("quantity"), 1},
                           {QStringLiteral("discount"), 0}};
    };
    for (int i = 1; i <= 200; ++i) {
        list->_addItem(record(i));
    }
    int next = 1000;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // Id 200 is already on the receipt, so it merges. New ids start at 1000, clear of 1 to
        // 200, so each one adds a line.
        list->_addItem(record(merge ? 200 : next++), true, true);
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
    state.counters["lines"] = static_cast<double>(list->_items().size());
    state.counters["total"] = total;
    // The list sits on a layer of the local stage, so it is deleted while that stage still exists.
    delete list;
}
// The fixed count keeps the receipt near its nominal length: adding new lines takes it from 200 to
// 250 at most, where a free-running count could make it far longer.
BENCHMARK(BM_ReceiptOf200Lines)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("merge")
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(50);

} // namespace

int main(int argc, char** argv)
{
    return bench::widgetMain(argc, argv);
}

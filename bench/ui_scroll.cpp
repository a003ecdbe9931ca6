// What a till's user feels of a list: one drag frame and one glide step of a list of 1,000
// rows against one of 10 (the cached picture should make them cost the same), and one render
// of a whole till stage. Each drag frame and glide step includes the redraw of the window.
#include "BenchSupport.h"

#include "platform/FakeClock.h"
#include "shell/GlobalStore.h"
#include "shell/MsgDialog.h"
#include "shell/ScrollList.h"
#include "shell/ScrollListItem.h"
#include "support/PublishedStage.h"
#include "support/SceneDriver.h"
#include "support/SceneRenderer.h"
#include "ui/RectShape.h"
#include "ui/Stage.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class Row : public ScrollListItem
{
public:
    Row(int index, const QVariantMap& record) : ScrollListItem(index, record, 480, 51)
    {
        auto* t = new TextField(this);
        t->setFontSize(Theme::fontBody);
        t->setBox(440, 51);
        t->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        t->setText(record.value(QStringLiteral("title")).toString());
        t->setPos(16, 0);
        auto* price = new TextField(this);
        price->setFontSize(Theme::fontBody);
        price->setBold(true);
        price->setBox(440, 51);
        price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        price->setText(record.value(QStringLiteral("price")).toString());
        price->setPos(16, 0);
    }

protected:
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        p->fillRect(QRectF(0, 0, 480, 51),
                    currentFrame() == 2 ? Theme::panelPressed : Theme::panel);
        p->fillRect(QRectF(0, 50, 480, 1), Theme::border);
    }
};

// A 960 x 720 stage at ratio 1 with one list of `rows` rows at (240, 60), 480 x 600.
struct ListStage
{
    explicit ListStage(int rows)
    {
        Clock::setBackend(&clock);
        stage = publishedStage(QSize(960, 720), 1);
        auto* bg =
            new RectShape(960, 720, Theme::background, 0, stage->layer(Stage::Layer::Screens));
        bg->setName(QStringLiteral("bg"));
        list = new ScrollList(QRectF(240, 60, 480, 600), ScrollList::Layout::Stack);
        stage->layer(Stage::Layer::Screens)->addChild(list);
        list->setItemFactory([](int i, const QVariantMap& r) { return new Row(i, r); });
        QVariantList records;
        for (int i = 0; i < rows; ++i) {
            records << QVariantMap{{"title", QStringLiteral("Article %1").arg(i)},
                                   {"price", QStringLiteral("%1,90").arg(i % 40)}};
        }
        list->_populateList(records);
        list->_render();
        driver = std::make_unique<SceneDriver>(*stage);
        QApplication::processEvents();
    }
    ~ListStage()
    {
        driver.reset();
        stage.reset();
        Clock::setBackend(nullptr);
    }
    QPointF at(qreal y) const { return QPointF(480, 60 + y); }

    FakeClock clock;
    std::unique_ptr<Stage> stage;
    std::unique_ptr<SceneDriver> driver;
    ScrollList* list = nullptr;
};

void BM_DragFrame(benchmark::State& state)
{
    ListStage s(int(state.range(0)));
    s.driver->press(s.at(300));
    s.clock.advance(16);
    s.driver->move(s.at(270)); // the drag starts
    qreal y = 270;
    qreal dir = -1;
    for (auto _ : state) {
        s.clock.advance(16);
        y += dir;
        if (y < 200 || y > 290) {
            dir = -dir;
        }
        s.driver->move(s.at(y)); // follows the pointer and redraws the window at once
    }
    s.driver->release(s.at(y));
    state.counters["items_painted"] = s.list->stats().itemsPainted;
    state.counters["content_moves"] = s.list->stats().contentMoves;
}

void BM_GlideStep(benchmark::State& state)
{
    ListStage s(int(state.range(0)));
    auto throwList = [&s] {
        // Thrown towards whichever end is farther, fast enough to glide for a while.
        const bool up = s.list->position() > -s.list->overlap() / 2;
        s.driver->press(s.at(300));
        s.clock.advance(10);
        s.driver->move(s.at(up ? 280 : 320));
        s.clock.advance(41);
        s.driver->move(s.at(up ? 60 : 540));
        s.driver->release(s.at(up ? 60 : 540));
    };
    throwList();
    for (auto _ : state) {
        if (!s.list->isGliding()) {
            state.PauseTiming();
            s.clock.advance(1000);
            throwList();
            state.ResumeTiming();
        }
        s.clock.advance(16); // one frame: one step of the glide
        s.stage->redrawNow();
    }
    state.counters["items_painted"] = s.list->stats().itemsPainted;
}

// The whole stage: the list of range(0) rows alone, or (range(1) 1) under a message dialog.
void BM_StageRender(benchmark::State& state)
{
    ListStage s(int(state.range(0)));
    if (state.range(1) == 0) {
        for (auto _ : state) {
            benchmark::DoNotOptimize(SceneRenderer::renderStage(*s.stage));
        }
        return;
    }
    auto* dialog = new MsgDialog(s.stage->layer(Stage::Layer::Screens));
    dialog->_show(QStringLiteral("Printer not reachable"),
                  QStringLiteral("The receipt printer did not answer."),
                  MsgDialog::LAYOUT_RETRY_IGNORE);
    s.clock.advance(600);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SceneRenderer::renderStage(*s.stage));
    }
}

} // namespace

BENCHMARK(BM_DragFrame)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlideStep)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageRender)
    ->Args({10, 0})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::widgetMain(argc, argv, true);
}

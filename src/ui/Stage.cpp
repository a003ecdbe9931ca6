/*
 * Builds the scene, the view and four stacked layers, and turns Qt's input, resize and frame
 * callbacks into events on one dispatcher. Pointer events come from the scene subclass, key events
 * from the application-wide source, and sizes from a filter on the viewport. A new size raises
 * RESIZE at once; while resize handling runs, a timer then updates the scale and sends
 * RESIZE_SCREEN. Frame events flow only between startFrameLoop() and stopFrameLoop().
 */
#include "ui/Stage.h"

#include "platform/AppServices.h"
#include "platform/Clock.h"
#include "ui/DisplayObject.h"
#include "ui/FrameClock.h"
#include "ui/KeyEvents.h"
#include "ui/Theme.h"

#include <algorithm>

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QResizeEvent>

// The scene reports every pointer event to the stage after the items had it.
class StageScene : public QGraphicsScene
{
public:
    explicit StageScene(Stage* stage) : m_stage(stage) {}

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override
    {
        QGraphicsScene::mousePressEvent(e);
        m_stage->pointerEvent(DisplayObject::MOUSE_DOWN, e->scenePos());
    }
    // Qt delivers the second press of a double click as this event instead of a press. Reporting
    // it as MOUSE_DOWN keeps presses and releases paired for listeners.
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* e) override
    {
        QGraphicsScene::mouseDoubleClickEvent(e);
        m_stage->pointerEvent(DisplayObject::MOUSE_DOWN, e->scenePos());
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override
    {
        QGraphicsScene::mouseMoveEvent(e);
        m_stage->pointerEvent(DisplayObject::MOUSE_MOVE, e->scenePos());
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override
    {
        QGraphicsScene::mouseReleaseEvent(e);
        m_stage->pointerEvent(DisplayObject::MOUSE_UP, e->scenePos());
    }

private:
    Stage* m_stage;
};

// A stage 1920 wide on Linux has base 2 and zoom 90, so the ratio is 1.8 and the stage is about
// 1067 design units wide. A setting of "150" on Windows gives 1.5 whatever the width.
Stage::ScaleValues Stage::computeScale(const QSizeF& px, const QString& osClass,
                                       const QString& zoomSetting)
{
    qreal base = px.width() / designWidth;
    qreal zoom = 100;
    if (osClass == OsInfo::Windows || osClass == OsInfo::MacOS) {
        base = 1;
    } else if (osClass == OsInfo::Linux) {
        zoom = 90;
    }
    bool ok = false;
    const double setting = zoomSetting.trimmed().toDouble(&ok);
    if (ok && setting != 0) {
        // Beyond 200 % the screens no longer fit; a larger stored zoom reads as the largest.
        zoom = std::min(setting, 200.0);
    }
    ScaleValues v;
    v.ratio = base * zoom / 100;
    // The negated test also catches NaN and the negative ratio of a negative zoom setting, which a
    // plain comparison with zero would let through.
    if (!(v.ratio > 0)) {
        // A stage of no width yet: keep the design at 1 so that nothing divides by zero.
        v.ratio = 1;
    }
    v.stageWidth = px.width();
    v.stageHeight = px.height();
    v.rescaleStageWidth = px.width() / v.ratio;
    v.rescaleStageHeight = px.height() / v.ratio;
    v.rescaleOriginalWidth = designWidth / v.ratio;
    v.rescaleOriginalHeight = designHeight / v.ratio;
    return v;
}

Stage::Stage(const QString& osClass, QObject* parent) : QObject(parent), m_osClass(osClass)
{
    m_scene = std::make_unique<StageScene>(this);
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    m_scene->setBackgroundBrush(Theme::background);
    m_view = std::make_unique<QGraphicsView>(m_scene.get());
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_view->setTransformationAnchor(QGraphicsView::NoAnchor);
    m_view->setResizeAnchor(QGraphicsView::NoAnchor);
    m_view->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    m_view->setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    m_view->setMouseTracking(true);
    m_view->viewport()->setMouseTracking(true);
    m_view->setFocusPolicy(Qt::StrongFocus);
    m_view->viewport()->installEventFilter(this);

    m_root = new DisplayObject();
    m_root->setName(QStringLiteral("root"));
    m_scene->addItem(m_root);
    const QStringList names = {QStringLiteral("screens"), QStringLiteral("dialogs"),
                               QStringLiteral("keyboards"), QStringLiteral("overlays")};
    // The order of the names must match the Layer enum: layer() uses the enum value as an index,
    // and the same number is the stacking height.
    for (int i = 0; i < names.size(); ++i) {
        auto* l = new DisplayObject(m_root);
        l->setName(names[i]);
        l->setZValue(i);
        m_layers << l;
    }

    KeyEvents::install();
    for (const QString& type : {KeyEvents::KEY_DOWN, KeyEvents::KEY_UP}) {
        KeyEvents::addEventListener(type, this, [this, type](const CustomEvent& e) {
            m_events.dispatchEvent(CustomEvent(type, e.params()));
        });
    }
    // The size is stored before the view is resized, so a later viewport event with the same size
    // is ignored by applySize().
    applySize(QSize(designWidth, designHeight));
    m_view->resize(m_size);
}

Stage::~Stage()
{
    // Timers and callbacks that capture this object are dropped first. The view goes before the
    // scene it shows, and the scene takes the root and the layers with it.
    stopFrameLoop();
    stopResizeHandling();
    KeyEvents::removeAllListeners(this);
    m_view->viewport()->removeEventFilter(this);
    m_view.reset();
    m_scene.reset();
}

QGraphicsScene* Stage::scene() const
{
    return m_scene.get();
}

QGraphicsView* Stage::view() const
{
    return m_view.get();
}

DisplayObject* Stage::root() const
{
    return m_root;
}

DisplayObject* Stage::layer(Layer l) const
{
    return m_layers.value(int(l));
}

void Stage::show()
{
    if (m_osClass == OsInfo::Windows || m_osClass == OsInfo::MacOS) {
        m_view->showMaximized();
    } else {
        m_view->show();
    }
}

void Stage::resize(const QSize& px)
{
    m_view->resize(px);
    // A hidden widget gets its resize event only once it is shown, so the size is applied directly
    // here. A visible one reports through eventFilter().
    if (!m_view->isVisible()) {
        applySize(px);
    }
}

bool Stage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize) {
        applySize(static_cast<QResizeEvent*>(event)->size());
    }
    return QObject::eventFilter(watched, event);
}

void Stage::applySize(const QSize& px)
{
    if (px == m_size) {
        return;
    }
    m_size = px;
    m_scene->setSceneRect(0, 0, px.width(), px.height());
    m_events.dispatchEvent(RESIZE);
}

void Stage::setZoomSource(std::function<QString()> zoomSetting)
{
    m_zoomSource = std::move(zoomSetting);
}

void Stage::updateScale()
{
    // The zoom source is asked at every update, so a changed setting takes effect here and not
    // before.
    m_scale = computeScale(QSizeF(m_size), m_osClass, m_zoomSource ? m_zoomSource() : QString());
    if (m_scaleListener) {
        m_scaleListener(m_scale);
    }
}

void Stage::setScaleListener(std::function<void(const ScaleValues&)> listener)
{
    m_scaleListener = std::move(listener);
}

void Stage::startResizeHandling()
{
    stopResizeHandling();
    m_resizeHandling = true;
    // The address of m_debounce is the listener key, so stopping removes this listener and leaves
    // those registered under other keys. Each RESIZE restarts the wait: events at 0, 30 and 60 ms
    // lead to a single RESIZE_SCREEN at about 110 ms.
    m_events.addEventListener(RESIZE, &m_debounce, [this](const CustomEvent&) {
        Clock::clearTimer(m_debounce);
        m_debounce = Clock::setTimeout(
            resizeDebounceMs,
            [this] {
                // The id is cleared before the handlers run, so a RESIZE sent by one of them
                // starts a fresh timer.
                m_debounce = 0;
                updateScale();
                m_events.dispatchEvent(RESIZE_SCREEN);
            },
            this);
    });
}

void Stage::stopResizeHandling()
{
    m_resizeHandling = false;
    m_events.removeEventListener(RESIZE, &m_debounce);
    Clock::clearTimer(m_debounce);
    m_debounce = 0;
}

void Stage::startFrameLoop()
{
    // A second start would otherwise register another listener and lose the id of the first.
    if (m_frameListener) {
        return;
    }
    m_lastLoop = Clock::monotonicMs();
    m_frameListener = FrameClock::addFrameListener([this] { onFrame(); }, this);
}

void Stage::stopFrameLoop()
{
    if (m_frameListener) {
        FrameClock::removeFrameListener(m_frameListener);
        m_frameListener = 0;
    }
}

void Stage::setFrameRate(int fps)
{
    FrameClock::setFrameRate(fps);
}

void Stage::applyLifecyclePolicy(bool mobile)
{
    AppServices::applyLifecyclePolicy(
        view(), [this](bool active) { setFrameRate(active ? defaultFrameRate : 0); }, mobile);
}

int Stage::frameRate() const
{
    return FrameClock::frameRate();
}

void Stage::onFrame()
{
    m_events.dispatchEvent(ENTER_FRAME);
    const qint64 now = Clock::monotonicMs();
    // With whole milliseconds a gap of 33 does not pass and 34 does. The mark moves to the current
    // time, so loops missed during a long frame are not made up.
    if (qreal(now - m_lastLoop) > loopIntervalMs) {
        m_lastLoop = now;
        m_events.dispatchEvent(LOOP);
    }
}

void Stage::redrawNow()
{
    m_view->viewport()->repaint();
}

void Stage::pointerEvent(const QString& type, const QPointF& scenePos)
{
    // Stored before the dispatch, so that handlers asking pointerPosition() get the point of this
    // very event.
    m_pointer = scenePos;
    m_events.dispatchEvent(
        type, {{QStringLiteral("stageX"), scenePos.x()}, {QStringLiteral("stageY"), scenePos.y()}});
}

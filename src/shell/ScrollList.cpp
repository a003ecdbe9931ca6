/*
 * Takes records to items and pointer input to movement. Records become items through makeItem,
 * layOut places them, and updateContentHeight measures them, which with the bounds sets how far
 * the list may move. A press goes to touchBegin, a drag event from an item or panel turns on
 * following, touchMove feeds m_motion, and touchEnd starts a glide that ends in moveComplete.
 * Drag, glide and wheel all go through setPosition, which shifts either the live content or its
 * picture, as m_bitmap says. The list reacts to dragging and the wheel once _render has run.
 */
#include "shell/ScrollList.h"

#include "platform/Clock.h"
#include "shell/GlobalStore.h"
#include "shell/ScrollListItem.h"
#include "shell/ScrollListPicture.h"
#include "ui/Stage.h"

#include <QGraphicsScene>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

// Content and picture are siblings inside the viewport, so one can move while the other stands
// still. The picture is created last and so lies above the content, hidden until setBitmapMode
// shows it.
ScrollList::ScrollList(const QRectF& bounds, Layout layout, QGraphicsItem* parent)
    : DisplayObject(parent), m_bounds(bounds), m_layout(layout)
{
    setPos(bounds.topLeft());
    m_viewport = new DisplayObject(this);
    m_viewport->setName(QStringLiteral("viewport_mc"));
    m_viewport->setMouseEnabled(false);
    m_content = new DisplayObject(m_viewport);
    m_content->setName(QStringLiteral("_content"));
    m_content->setMouseEnabled(false);
    m_picture = new ScrollListPicture(m_viewport);
    m_picture->setVisible(false);
}

ScrollList::~ScrollList()
{
    // The tween's callbacks capture this, so a glide still running has to be killed before the
    // members go.
    stopGlide();
}

QRectF ScrollList::boundingRect() const
{
    return QRectF(0, 0, m_bounds.width(), m_bounds.height());
}

ScrollListItem* ScrollList::makeItem(int index, const QVariantMap& record)
{
    return m_factory ? m_factory(index, record) : nullptr;
}

ScrollListItem* ScrollList::makeGridItem(int index, const QVariant& entry)
{
    return makeItem(index, entry.toMap());
}

void ScrollList::itemTapped(ScrollListItem*, const CustomEvent& event)
{
    dispatchEvent(CustomEvent(event.type(), event.params()));
}

// Items start hidden, because showWindow changes just those that enter or leave its range. One
// left visible here would be drawn although it lies outside the window.
void ScrollList::wireItem(ScrollListItem* item)
{
    item->addEventListener(ScrollListItem::MOVE_UP_DOWN, this,
                           [this](const CustomEvent&) { touchMoveListenStart(); });
    // The event name is read once, at wiring, so an item's tapEventType has to give its final
    // value by then.
    item->addEventListener(item->tapEventType(), this,
                           [this, item](const CustomEvent& e) { itemTapped(item, e); });
    item->addEventListener(ScrollListItem::RERENDER_LIST, this,
                           [this](const CustomEvent&) { contentChanged(); });
    item->setVisible(false);
    m_content->addChild(item);
    m_pictureStale = true;
}

void ScrollList::contentChanged()
{
    // A changed look may be a changed size (the report's panel grows when its day arrives):
    // the limits of the next press and wheel turn come from the height measured here.
    updateContentHeight();
    m_pictureStale = true;
    if (m_bitmap) {
        takePicture();
    }
}

void ScrollList::_populateList(const QVariantList& records, bool selectFirst)
{
    // The shown range is zeroed along with the items, since it indexes into the list just emptied.
    // Ids start from 0 again; the scroll position and a loaded panel stay.
    qDeleteAll(m_items);
    m_items.clear();
    dropPending();
    m_itemsIndex = 0;
    m_shownFirst = m_shownLast = 0;
    if (m_layout == Layout::Grid) {
        // Tiles of a large category are many: the first is made now (it gives the tile size),
        // the others as they come near the viewport.
        m_pending = records;
        makePending(0);
    } else {
        for (const QVariant& r : records) {
            ScrollListItem* item = makeItem(m_itemsIndex, r.toMap());
            if (!item) {
                continue;
            }
            wireItem(item);
            m_items.append(item);
            ++m_itemsIndex;
        }
    }
    layOut();
    if (selectFirst && !m_items.isEmpty()) {
        m_items.first()->_select();
    }
}

void ScrollList::appendToGrid(const QVariantList& records)
{
    if (m_layout != Layout::Grid || records.isEmpty()) {
        return;
    }
    // Once the earlier records are used up the new ones replace them; otherwise they join the end
    // and m_pendingNext keeps its place, so display order holds.
    if (m_pendingNext >= m_pending.size()) {
        m_pending = records;
        m_pendingNext = 0;
    } else {
        m_pending += records;
    }
    m_pictureStale = true; // a moving list takes a new picture at its next step
    if (m_items.isEmpty()) {
        makePending(0);
    }
    updateContentHeight();
    showViewportWindow();
}

void ScrollList::_loadItem(DisplayObject* panel)
{
    if (!panel) {
        return;
    }
    m_panel = panel;
    m_content->addChild(panel);
    panel->setPos(0, 0);
    panel->setCacheAsBitmap(true);
    panel->addEventListener(ScrollListItem::MOVE_UP_DOWN, this,
                            [this](const CustomEvent&) { touchMoveListenStart(); });
    panel->addEventListener(ScrollListItem::RERENDER_LIST, this,
                            [this](const CustomEvent&) { contentChanged(); });
    panel->addEventListener(QStringLiteral("action"), this, [this](const CustomEvent& e) {
        dispatchEvent(CustomEvent(e.type(), e.params()));
    });
    updateContentHeight();
}

void ScrollList::_render()
{
    const QRectF rect(0, 0, m_bounds.width(), m_bounds.height());
    m_viewport->setHitArea(rect);
    m_viewport->setFlag(ItemClipsChildrenToShape, true);
    m_picture->setSmoothing(GlobalStore::flag(GlobalStore::SLIDER_USE_SMOOTHING, true));
    setBitmapMode(false);
    // _regenerateList calls this method again, so the flag keeps the handlers from being added
    // twice and one press from being handled twice.
    if (!m_rendered) {
        m_rendered = true;
        addEventListener(MOUSE_DOWN, this, [this](const CustomEvent& e) {
            touchBegin(QPointF(e.params().value(QStringLiteral("stageX")).toDouble(),
                               e.params().value(QStringLiteral("stageY")).toDouble()));
        });
        addEventListener(MOUSE_MOVE, this, [this](const CustomEvent& e) {
            if (m_following) {
                touchMove(QPointF(e.params().value(QStringLiteral("stageX")).toDouble(),
                                  e.params().value(QStringLiteral("stageY")).toDouble()));
            }
        });
        addEventListener(MOUSE_UP, this, [this](const CustomEvent& e) {
            if (m_waitRelease) {
                touchEnd(QPointF(e.params().value(QStringLiteral("stageX")).toDouble(),
                                 e.params().value(QStringLiteral("stageY")).toDouble()));
            }
        });
    }
    m_motion.setMoving(false);
}

// Goes back to live items before the new bounds are taken, as the picture has the old size. The
// last call keeps the old scroll position and shows what stands there now.
void ScrollList::_regenerateList(const QRectF& bounds)
{
    stopGlide();
    setBitmapMode(false);
    m_bounds = bounds;
    setPos(bounds.topLeft());
    prepareGeometryChange();
    layOut();
    _render();
    setPosition(m_position);
}

const QList<ScrollListItem*>& ScrollList::_items() const
{
    // Making the waiting tiles changes no visible state: they are hidden until shown.
    const_cast<ScrollList*>(this)->makePending(std::numeric_limits<double>::infinity());
    return m_items;
}

void ScrollList::dropPending()
{
    m_pending.clear();
    m_pendingNext = 0;
}

// Places each new tile after the last one made, so earlier tiles do not move and m_items stays in
// display order. It stops once the last tile starts a viewport below `bottom`: with height 300 and
// bottom 300 the limit is 600.
void ScrollList::makePending(double bottom)
{
    if (m_pendingNext >= m_pending.size()) {
        return;
    }
    const qreal width = m_bounds.width();
    // One viewport beyond what is asked, so a small move shows made tiles.
    const double limit = bottom + m_bounds.height();
    bool made = false;
    while (m_pendingNext < m_pending.size()) {
        const ScrollListItem* last = m_items.isEmpty() ? nullptr : m_items.last();
        if (last && last->y() >= limit) {
            break;
        }
        ScrollListItem* item = makeGridItem(m_itemsIndex, m_pending.at(m_pendingNext++));
        if (!item) {
            continue;
        }
        // The same rule as layOut's grid.
        if (!last) {
            item->setPos(0, 0);
        } else if (last->x() + last->_w() + item->_w() <= width) {
            item->setPos(last->x() + last->_w(), last->y());
        } else {
            item->setPos(0, last->y() + last->_h());
        }
        wireItem(item);
        m_items.append(item);
        ++m_itemsIndex;
        made = true;
    }
    if (m_pendingNext >= m_pending.size()) {
        dropPending();
    }
    if (made) {
        updateContentHeight();
    }
}

ScrollListItem* ScrollList::_addItem(const QVariantMap& record, bool animate, bool focus)
{
    makePending(std::numeric_limits<double>::infinity());
    ScrollListItem* item = makeItem(m_itemsIndex, record);
    if (!item) {
        return nullptr;
    }
    // Counts on a single column of equal heights: after three items of height 40 the new one
    // stands at y 120.
    item->setPos(0, m_items.size() * item->_h());
    wireItem(item);
    m_items.append(item);
    // _deleteItem does not lower this counter, so a deleted item's id is not given out again
    // before the next population.
    ++m_itemsIndex;
    updateContentHeight();
    showViewportWindow();
    if (animate) {
        item->_highlight();
    }
    if (focus) {
        _focusItem(item);
    }
    return item;
}

void ScrollList::_focusItem(const ScrollListItem* item)
{
    if (!item || m_contentHeight <= m_bounds.height()) {
        return;
    }
    stopGlide();
    // An item at y 400 of height 40 in a viewport of 300 gives -140, which puts its bottom edge,
    // 440, at 300.
    setPosition(-(item->y() - m_bounds.height() + item->_h()));
}

void ScrollList::_deleteItem(int id)
{
    if (m_motion.isMoving()) {
        return;
    }
    makePending(std::numeric_limits<double>::infinity());
    const auto it = std::find_if(m_items.begin(), m_items.end(),
                                 [id](ScrollListItem* i) { return i->_id() == id; });
    if (it == m_items.end()) {
        return;
    }
    ScrollListItem* item = *it;
    resetWindow(); // indices shift
    m_items.erase(it);
    delete item;
    // The remaining items are stacked in one column whatever m_layout says, and the layout is
    // restored right after for later calls.
    const Layout kept = m_layout;
    m_layout = Layout::Stack;
    layOut();
    m_layout = kept;
    // The shorter content may leave the position past the new end. The limits are set before
    // startGlide, which plans from minPosition and top; a glide without starting velocity then
    // settles the list.
    m_motion.resetSamples(m_position, Clock::monotonicMs());
    m_motion.setOverlap(m_contentHeight, m_bounds.height());
    startGlide(0);
}

// The pointers lead into records owned by the items, so they must not be kept across _deleteItem
// or _populateList, which delete items.
QList<QVariantMap*> ScrollList::_getList() const
{
    QList<QVariantMap*> out;
    const QList<ScrollListItem*>& items = _items();
    out.reserve(items.size());
    for (ScrollListItem* item : items) {
        out << &item->_itemData();
    }
    return out;
}

void ScrollList::_select(int index)
{
    while (index >= m_items.size() && m_pendingNext < m_pending.size()) {
        makePending(m_items.isEmpty() ? 0 : m_items.last()->y() + m_items.last()->_h());
    }
    if (index >= 0 && index < m_items.size()) {
        m_items[index]->_select();
    }
}

void ScrollList::_unselectAll()
{
    for (ScrollListItem* item : std::as_const(m_items)) {
        if (item->_selected()) {
            item->_unselect();
        }
    }
    // _unselect sends no RERENDER_LIST, unlike _select, so the mark is set here.
    m_pictureStale = true;
}

void ScrollList::layOut()
{
    const qreal width = m_bounds.width();
    qreal x = 0;
    qreal y = 0;
    bool first = true;
    for (ScrollListItem* item : std::as_const(m_items)) {
        switch (m_layout) {
        case Layout::Stack:
            item->setPos(0, y);
            y += item->_h();
            break;
        case Layout::Grid:
            if (!first) {
                // x is still the previous tile's place, and tiles are taken as equally wide. With
                // width 300 and tiles of 100 the columns are 0, 100 and 200; the fourth tile gets
                // 400 > 300 and starts a row.
                if (x + 2 * item->_w() <= width) {
                    x += item->_w();
                } else {
                    x = 0;
                    y += item->_h();
                }
            }
            item->setPos(x, y);
            break;
        case Layout::Single:
            item->setPos(0, 0);
            break;
        }
        first = false;
    }
    updateContentHeight();
    m_pictureStale = true;
    resetWindow();
}

void ScrollList::updateContentHeight()
{
    double h = 0;
    // Items are laid out top to bottom, so the last rows decide the height.
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        const ScrollListItem* item = m_items[i];
        h = std::max(h, item->y() + item->_h());
        if (m_layout != Layout::Grid || item->x() == 0) {
            break;
        }
    }
    if (m_pendingNext < m_pending.size() && !m_items.isEmpty()) {
        // The tiles still to be made fill the rest of the last row, then whole rows.
        const ScrollListItem* last = m_items.last();
        const qsizetype perRow =
            std::max<qsizetype>(1, qsizetype(std::floor(m_bounds.width() / last->_w())));
        const qsizetype column = std::min<qsizetype>(perRow - 1, qRound(last->x() / last->_w()));
        const qsizetype waiting = m_pending.size() - m_pendingNext;
        // With perRow 3, the last tile in column 1 and 5 waiting, one fills the row, four are
        // left, and (4 + 2) / 3 gives 2 more rows. The scroll range thus covers tiles not made
        // yet.
        const qsizetype rows =
            (std::max<qsizetype>(0, waiting - (perRow - 1 - column)) + perRow - 1) / perRow;
        h = std::max(h, last->y() + last->_h() + rows * last->_h());
    }
    if (m_panel) {
        h = std::max(h, nodeHeight(m_panel));
    }
    m_contentHeight = h;
}

double ScrollList::nodeHeight(const DisplayObject* node) const
{
    if (const auto* item = qobject_cast<const ScrollListItem*>(node)) {
        return item->_h();
    }
    return node->height();
}

double ScrollList::localY(const QPointF& scenePos) const
{
    return mapFromScene(scenePos).y();
}

void ScrollList::touchBegin(const QPointF& scenePos)
{
    stopGlide();
    const bool caught = m_motion.press(localY(scenePos), m_position, m_contentHeight,
                                       m_bounds.height(), Clock::monotonicMs());
    // A press that m_motion reports as caught drags from its first move; any other waits for
    // touchMoveListenStart, so a tap does not shift the list.
    m_following = caught;
    m_waitRelease = true;
}

void ScrollList::touchMoveListenStart()
{
    if (m_waitRelease) {
        m_following = true;
    }
}

void ScrollList::touchMove(const QPointF& scenePos)
{
    const double y = m_motion.follow(localY(scenePos), Clock::monotonicMs());
    if (GlobalStore::flag(GlobalStore::SLIDER_USE_BITMAP, true) && !m_bitmap) {
        setBitmapMode(true);
    }
    setPosition(y);
    redrawNow();
}

void ScrollList::touchEnd(const QPointF& scenePos)
{
    Q_UNUSED(scenePos);
    m_following = false;
    m_waitRelease = false;
    // Every release starts a glide, a tap without a drag included; its end callback, moveComplete,
    // clears the moving flag and returns to live items.
    startGlide(m_motion.releaseVelocity(m_position, Clock::monotonicMs()));
}

void ScrollList::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    // A drag in progress keeps the list; otherwise the wheel moves it within its ends, without
    // the stretch and glide of a throw.
    if (!m_rendered || m_waitRelease) {
        event->ignore();
        return;
    }
    double step = 0;
    if (!event->pixelDelta().isNull()) {
        const QTransform t = sceneTransform();
        // The delta is divided by the list's scale in the scene: at scale 2, 30 pixels move 15
        // units. hypot gives the scale under rotation too.
        const qreal scale = std::hypot(t.m11(), t.m12());
        step = event->pixelDelta().y() / (scale > 0 ? scale : 1);
    } else {
        // A usual notch is 120, so a delta of -120 gives -60 units, and a finer step of 40 gives
        // 20.
        step = event->delta() * kWheelStep / int(QWheelEvent::DefaultDeltasPerStep);
    }
    stopGlide();
    // The glide is cut short, so the flag and the mode that moveComplete would reset are reset
    // here; setPosition then moves the live content.
    m_motion.setMoving(false);
    if (m_bitmap) {
        setBitmapMode(false);
    }
    // Within the ends a glide keeps to.
    m_motion.setOverlap(m_contentHeight, m_bounds.height());
    setPosition(std::clamp(m_position + step, m_motion.minPosition(), m_motion.top()));
    event->accept();
}

void ScrollList::startGlide(double velocity)
{
    stopGlide();
    m_glide = KineticThrow::plan(m_position, velocity, m_motion.minPosition(), m_motion.top());
    m_glideTween = KineticThrow::run(
        m_glide, [this](qreal y) { setPosition(y); }, [this] { moveComplete(); }, this);
}

void ScrollList::moveComplete()
{
    m_glideTween.reset();
    m_motion.setMoving(false);
    if (m_bitmap) {
        setBitmapMode(false);
    }
}

void ScrollList::stopGlide()
{
    if (m_glideTween) {
        m_glideTween->kill();
        m_glideTween.reset();
    }
}

// In bitmap mode the content stays where it was and the picture moves; setBitmapMode brings the
// content up to m_position later.
void ScrollList::setPosition(double y)
{
    m_position = y;
    if (!m_bitmap) {
        if (m_content->y() != y) {
            m_content->setY(y);
            ++m_stats.contentMoves;
        }
        showViewportWindow();
        return;
    }
    const double top = -y;
    const QRectF band = m_picture->contentRect();
    // With height 300, a picture taken at position 0 covers -300 to 600. At -200 the viewport ends
    // at 500 and the picture is kept; at -350 it ends at 650, so a new one is taken.
    if (m_pictureStale || top < band.top() || top + m_bounds.height() > band.bottom()) {
        takePicture();
    }
    // contentRect is read anew, because takePicture may just have replaced the band copied above.
    // At y -200 with a band top of -300 the picture stands at -500.
    double py = y + m_picture->contentRect().top();
    if (!GlobalStore::flag(GlobalStore::SLIDER_USE_SMOOTHING, true)) {
        const qreal ppu = m_picture->pixelsPerUnit();
        py = std::round(py * ppu) / ppu;
    }
    m_picture->setY(py);
}

void ScrollList::setBitmapMode(bool on)
{
    if (on == m_bitmap) {
        return;
    }
    m_bitmap = on;
    if (on) {
        takePicture();
        m_picture->setY(m_position + m_picture->contentRect().top());
        m_picture->setVisible(true);
        // Transparent rather than hidden: an item that holds the pointer keeps it, so the
        // drag's moves still arrive, while nothing of the content is drawn or hit.
        m_content->setOpacity(0);
        return;
    }
    // Position first, opacity second: the content has stood still since the picture took over and
    // must reach m_position before it is seen.
    if (m_content->y() != m_position) {
        m_content->setY(m_position);
        ++m_stats.contentMoves;
    }
    m_content->setOpacity(1);
    m_picture->setVisible(false);
    showViewportWindow();
}

void ScrollList::takePicture()
{
    const double viewH = m_bounds.height();
    // The band is centred on the viewport: at position -100 with height 300 it runs from -200 to
    // 700, around the viewport's 100 to 400.
    const double top = -m_position - viewH * (kPictureBand - 1) / 2;
    const QRectF band(0, top, m_bounds.width(), viewH * kPictureBand);
    qreal ppu = 1;
    if (scene()) {
        // Pixels per unit follow what is on screen: the viewport's scale in the scene, times the
        // first view's scale, times its device pixel ratio.
        const QTransform t = m_viewport->sceneTransform();
        ppu = std::hypot(t.m11(), t.m12());
        const QList<QGraphicsView*> views = scene()->views();
        if (!views.isEmpty()) {
            ppu *= views.first()->transform().m11() * views.first()->devicePixelRatioF();
        }
    }
    if (ppu <= 0) {
        ppu = 1;
    }
    // Rounded up so the image covers the whole band, and at least 1 by 1 because a painter cannot
    // open on an empty image.
    QImage image(std::max(1, int(std::ceil(band.width() * ppu))),
                 std::max(1, int(std::ceil(band.height() * ppu))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                     QPainter::SmoothPixmapTransform);
    p.scale(ppu, ppu);
    p.translate(0, -band.top());
    // The band's items must be shown to be drawn; the content is transparent meanwhile.
    showWindow(band.top(), band.bottom());
    auto paintNode = [&](DisplayObject* node) {
        p.save();
        p.translate(node->pos());
        node->renderTo(&p);
        p.restore();
        ++m_stats.itemsPainted;
    };
    // Items lie top to bottom: find the first that reaches into the band, stop at the first
    // that starts below it.
    auto first = std::lower_bound(
        m_items.cbegin(), m_items.cend(), band.top(),
        [](const ScrollListItem* item, double y) { return item->y() + item->_h() <= y; });
    for (auto it = first; it != m_items.cend() && (*it)->y() < band.bottom(); ++it) {
        if ((*it)->isVisible()) {
            paintNode(*it);
        }
    }
    if (m_panel) {
        paintNode(m_panel);
    }
    p.end();
    m_picture->setPicture(image, band, ppu);
    // Cleared at the end, because showWindow above may make tiles, and wireItem marks the picture
    // stale for each.
    m_pictureStale = false;
    ++m_stats.pictureRenders;
}

void ScrollList::redrawNow()
{
    if (Stage* stage = GlobalStore::objectAs<Stage>(GlobalStore::STAGE)) {
        stage->redrawNow();
    }
}

// Gives a half-open index range; the binary search needs items ordered by bottom edge. In a stack
// of items 100 high, 150 to 350 gives {1, 4}: item 1 ends at 200, item 4 starts at 400.
std::pair<int, int> ScrollList::itemRange(double top, double bottom) const
{
    // Items lie top to bottom: the first that reaches into the range, up to the first that
    // starts below it.
    const auto first = std::lower_bound(
        m_items.cbegin(), m_items.cend(), top,
        [](const ScrollListItem* item, double y) { return item->y() + item->_h() <= y; });
    auto last = first;
    while (last != m_items.cend() && (*last)->y() < bottom) {
        ++last;
    }
    return {int(first - m_items.cbegin()), int(last - m_items.cbegin())};
}

void ScrollList::showWindow(double top, double bottom)
{
    makePending(bottom);
    const auto [first, last] = itemRange(top, bottom);
    // Just the difference is touched: from [2, 6) to [4, 8), items 2 and 3 are hidden, 6 and 7
    // shown. The size check covers a list that has become shorter.
    for (int i = m_shownFirst; i < m_shownLast && i < m_items.size(); ++i) {
        if (i < first || i >= last) {
            m_items[i]->setVisible(false);
        }
    }
    for (int i = first; i < last; ++i) {
        if (i < m_shownFirst || i >= m_shownLast) {
            m_items[i]->setVisible(true);
        }
    }
    m_shownFirst = first;
    m_shownLast = last;
}

void ScrollList::showViewportWindow()
{
    // In bitmap mode the visible range belongs to the picture's band, which takePicture sets, so
    // the viewport's range must not replace it.
    if (m_bitmap) {
        return;
    }
    showWindow(-m_position, -m_position + m_bounds.height());
}

void ScrollList::resetWindow()
{
    // For use after items have been placed anew. showWindow skips what it believes is shown, so
    // the remembered range is hidden and emptied first.
    for (int i = m_shownFirst; i < m_shownLast && i < m_items.size(); ++i) {
        m_items[i]->setVisible(false);
    }
    m_shownFirst = m_shownLast = 0;
    if (m_bitmap) {
        const QRectF band = m_picture->contentRect();
        showWindow(band.top(), band.bottom());
    } else {
        showViewportWindow();
    }
}

/*
 * Gives graphics items names, ordered children, a press area and their own event dispatcher, and
 * can draw a subtree off screen. Qt delivers a press to an item; mousePressEvent marks it pressed,
 * and the moves and release that follow are turned into named events that dispatchPointer sends
 * along the ancestor chain. targetAt decides what lies under a point and so whether a release
 * counts as a click. The press area comes from hitRect, which also serves as the default bounding
 * rectangle, so each setter that alters it must announce a geometry change first. Drawing to an
 * image goes through renderTo into the recursive paintSubtree.
 */
#include "ui/DisplayObject.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace {

// Accepts null. A plain item that is not a QGraphicsObject gives null from toGraphicsObject, which
// the cast passes on.
DisplayObject* asDisplayObject(QGraphicsItem* item)
{
    return item ? qobject_cast<DisplayObject*>(item->toGraphicsObject()) : nullptr;
}

// The nearest DisplayObject at or above `item`.
DisplayObject* displayOwner(QGraphicsItem* item)
{
    for (QGraphicsItem* it = item; it; it = it->parentItem()) {
        if (DisplayObject* d = asDisplayObject(it)) {
            return d;
        }
    }
    return nullptr;
}

// Qt keeps children sorted by z, then by insertion (and stackBefore) order.
QList<QGraphicsItem*> stackingOrder(const QGraphicsItem* item)
{
    return item->childItems();
}

// Paints `item` (whose own visibility and alpha the caller has judged) and its descendants;
// a descendant is drawn when it is not hidden below `item`, whatever lies above.
void paintSubtree(QPainter* p, QGraphicsItem* item, const QTransform& toDevice, qreal alpha,
                  const QRectF& deviceClip)
{
    // Alpha is multiplied on the way down, so at 0 nothing below could show and the whole subtree
    // is left out.
    if (alpha <= 0.0) {
        return;
    }
    // A whole subtree outside the clip is skipped (Qt caches the children's bounds).
    if (!deviceClip.isNull() &&
        !toDevice.mapRect(item->boundingRect() | item->childrenBoundingRect())
             .intersects(deviceClip)) {
        return;
    }
    const QList<QGraphicsItem*> kids = stackingOrder(item);
    const bool clips = item->flags() & QGraphicsItem::ItemClipsChildrenToShape;
    p->save();
    // The shape is in the item's own coordinates, so the transform must be set before the clip
    // path. The surrounding save and restore keep the clip from reaching the item's siblings.
    if (clips) {
        p->setTransform(toDevice);
        p->setClipPath(item->shape(), Qt::IntersectClip);
    }
    auto paintChild = [&](QGraphicsItem* kid) {
        // Visibility is asked relative to the item, not the scene, so the children of a hidden
        // root are still drawn. Going down, a child at opacity 0.5 under an alpha of 0.5 is
        // painted at 0.25, and its transform is its own mapping to the item followed by the item's
        // mapping to the device.
        if (kid->isVisibleTo(item)) {
            paintSubtree(p, kid, kid->itemTransform(item) * toDevice, alpha * kid->opacity(),
                         deviceClip);
        }
    };
    // Three layers are painted in turn: children that belong behind the item, the item's own
    // content, then the remaining children. Each pass keeps the sibling order. The test here and
    // the one in the last loop are exact opposites, so a child is painted in one pass only.
    for (QGraphicsItem* kid : kids) {
        if (kid->flags() & QGraphicsItem::ItemStacksBehindParent || kid->zValue() < 0) {
            paintChild(kid);
        }
    }
    const QRectF own = item->boundingRect();
    if (!(item->flags() & QGraphicsItem::ItemHasNoContents) && !own.isEmpty() &&
        (deviceClip.isNull() || toDevice.mapRect(own).intersects(deviceClip))) {
        p->setTransform(toDevice);
        p->setOpacity(alpha);
        // The item is told that its full rectangle is exposed, so a paint() that limits itself to
        // the exposed part still draws everything. The widget argument is null here, and paint()
        // overrides have to cope with that.
        QStyleOptionGraphicsItem option;
        option.exposedRect = own;
        option.rect = own.toAlignedRect();
        item->paint(p, &option, nullptr);
    }
    for (QGraphicsItem* kid : kids) {
        if (!(kid->flags() & QGraphicsItem::ItemStacksBehindParent) && kid->zValue() >= 0) {
            paintChild(kid);
        }
    }
    p->restore();
}

} // namespace

DisplayObject::DisplayObject(QGraphicsItem* parent) : QGraphicsObject(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
}

DisplayObject::~DisplayObject() = default;

DisplayObject* DisplayObject::childByName(const QString& name) const
{
    for (QGraphicsItem* kid : childItems()) {
        if (DisplayObject* d = asDisplayObject(kid); d && d->name() == name) {
            return d;
        }
    }
    return nullptr;
}

// A child is compared before its own descendants are searched, and its whole branch is finished
// before the next sibling. A deep match in the first branch therefore wins over a direct child
// further on. The search does not enter plain Qt items, so objects below one are not found.
DisplayObject* DisplayObject::findByName(const QString& name) const
{
    for (QGraphicsItem* kid : stackingOrder(this)) {
        DisplayObject* d = asDisplayObject(kid);
        if (!d) {
            continue;
        }
        if (d->name() == name) {
            return d;
        }
        if (DisplayObject* found = d->findByName(name)) {
            return found;
        }
    }
    return nullptr;
}

void DisplayObject::addChild(QGraphicsItem* child)
{
    if (!child || child == this) {
        return;
    }
    if (child->parentItem() == this) {
        // Already here: move it to the top, as a fresh child would be.
        const QList<QGraphicsItem*> kids = childItems();
        if (kids.isEmpty() || kids.last() == child) {
            return;
        }
        // Setting the parent an item already has does nothing in Qt, so the child is detached
        // first to be inserted again as the newest. Detaching leaves it in the scene, so no stage
        // events arise from the move.
        child->setParentItem(nullptr);
    }
    child->setParentItem(this);
}

void DisplayObject::removeFromParent()
{
    if (QGraphicsScene* s = scene()) {
        s->removeItem(this);
    }
    // Needed for an object whose tree is in no scene; after removeItem the parent is already gone
    // and this changes nothing.
    setParentItem(nullptr);
}

void DisplayObject::bringToFront()
{
    QGraphicsItem* p = parentItem();
    if (!p) {
        return;
    }
    // The list holds at least this object, so last() has something to return.
    const QList<QGraphicsItem*> siblings = p->childItems();
    if (siblings.last() == this) {
        return;
    }
    // Qt stacks a newly added child above its siblings of the same z.
    setParentItem(nullptr);
    setParentItem(p);
}

QList<DisplayObject*> DisplayObject::displayChildren() const
{
    QList<DisplayObject*> out;
    for (QGraphicsItem* kid : stackingOrder(this)) {
        if (DisplayObject* d = asDisplayObject(kid)) {
            out << d;
        }
    }
    return out;
}

// The union is in local units and is scaled afterwards: own content 40 wide with a child reaching
// from 0 to 100 at scale 0.5 gives 50.
qreal DisplayObject::width() const
{
    return (boundingRect() | childrenBoundingRect()).width() * scale();
}

qreal DisplayObject::height() const
{
    return (boundingRect() | childrenBoundingRect()).height() * scale();
}

// The flag and the accepted buttons must change together: mousePressEvent reads the flag, while
// targetAt and Qt's own delivery go by the buttons.
void DisplayObject::setMouseEnabled(bool on)
{
    m_mouseEnabled = on;
    setAcceptedMouseButtons(on ? Qt::LeftButton : Qt::NoButton);
}

void DisplayObject::setTakesChildPresses(bool on)
{
    if (m_takesChildPresses == on) {
        return;
    }
    // Has to come before the flag changes, because boundingRect() depends on it through hitRect()
    // and the scene must still be able to read the old bounds.
    prepareGeometryChange();
    m_takesChildPresses = on;
}

void DisplayObject::setHitMargin(qreal margin)
{
    prepareGeometryChange();
    m_hitMargin = std::max<qreal>(0, margin);
}

void DisplayObject::setHitArea(const QRectF& area)
{
    prepareGeometryChange();
    m_hitArea = area;
}

// An explicit area takes precedence over the children's bounds, and the margin widens either one.
// Children covering 0, 0 to 100, 40 with a margin of 8 give -8, -8 to 108, 48. Without children
// the result stays null, so a margin alone creates no press area.
QRectF DisplayObject::hitRect() const
{
    const qreal m = m_hitMargin;
    if (!m_hitArea.isNull()) {
        return m_hitArea.adjusted(-m, -m, m, m);
    }
    if (m > 0 || m_takesChildPresses) {
        const QRectF kids = childrenBoundingRect();
        return kids.isNull() ? QRectF() : kids.adjusted(-m, -m, m, m);
    }
    return {};
}

// Children matter to the press area only when no explicit area is set and a margin or child
// presses are in use; otherwise there is nothing to announce.
void DisplayObject::hitGeometryChanged()
{
    if (m_hitArea.isNull() && (m_hitMargin > 0 || m_takesChildPresses)) {
        prepareGeometryChange();
    }
}

// Qt's default shape() is the bounding rectangle, so returning the press area here is what makes
// the empty part of it react to the pointer. A subclass that overrides this should unite its own
// bounds with it.
QRectF DisplayObject::boundingRect() const
{
    return hitRect();
}

void DisplayObject::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

void DisplayObject::setCacheAsBitmap(bool on)
{
    setCacheMode(on ? DeviceCoordinateCache : NoCache);
}

// The walk starts at the parent, so an object that takes its children's presses does not rule
// itself out as a target.
bool DisplayObject::insideChildPressTaker() const
{
    for (QGraphicsItem* it = parentItem(); it; it = it->parentItem()) {
        if (DisplayObject* d = asDisplayObject(it); d && d->m_takesChildPresses) {
            return true;
        }
    }
    return false;
}

DisplayObject* DisplayObject::targetAt(QGraphicsScene* scene, const QPointF& scenePos)
{
    if (!scene) {
        return nullptr;
    }
    // Topmost first, so the first item to pass the checks below is the target.
    const QList<QGraphicsItem*> under =
        scene->items(scenePos, Qt::IntersectsItemShape, Qt::DescendingOrder);
    for (QGraphicsItem* item : under) {
        if (!(item->acceptedMouseButtons() & Qt::LeftButton) || !item->isEnabled()) {
            continue;
        }
        DisplayObject* d = asDisplayObject(item);
        if (!d) {
            // A plain Qt item (the editor inside a text field) stands for its owner.
            return displayOwner(item);
        }
        // A descendant of a press taker is passed over, not replaced by the taker at once: the
        // loop goes on down the stack until it meets the taker itself, whose press area covers its
        // children.
        if (d->insideChildPressTaker()) {
            continue;
        }
        return d;
    }
    return nullptr;
}

void DisplayObject::dispatchBubbling(const QString& type, const QVariantMap& params)
{
    // The chain is fixed before any handler runs, since a handler may delete or move objects. A
    // deleted one is skipped through its QPointer; one that was given another parent still gets
    // the event.
    QList<QPointer<DisplayObject>> chain;
    for (QGraphicsItem* it = this; it; it = it->parentItem()) {
        if (DisplayObject* d = asDisplayObject(it)) {
            chain << QPointer<DisplayObject>(d);
        }
    }
    for (const QPointer<DisplayObject>& d : chain) {
        if (d) {
            d->m_events.dispatchEvent(CustomEvent(type, params, true));
        }
    }
}

void DisplayObject::dispatchPointer(const QString& type, const QPointF& scenePos, bool bubbles)
{
    QList<QPointer<DisplayObject>> chain;
    chain << QPointer<DisplayObject>(this);
    if (bubbles) {
        for (QGraphicsItem* it = parentItem(); it; it = it->parentItem()) {
            if (DisplayObject* d = asDisplayObject(it)) {
                chain << QPointer<DisplayObject>(d);
            }
        }
    }
    // These entries are the same for the whole chain and are read before the first handler runs,
    // while this object surely exists.
    QVariantMap params;
    params.insert(QStringLiteral("stageX"), scenePos.x());
    params.insert(QStringLiteral("stageY"), scenePos.y());
    params.insert(QStringLiteral("target"), QVariant::fromValue<QObject*>(this));
    params.insert(QStringLiteral("targetName"), name());
    for (const QPointer<DisplayObject>& d : chain) {
        if (!d) {
            continue;
        }
        // The local point is replaced for each receiver. For a press at stage 120, 50 on an
        // unscaled object at 100, 40 inside a parent at the origin, the object gets 20, 10 and the
        // parent 120, 50.
        const QPointF local = d->mapFromScene(scenePos);
        params.insert(QStringLiteral("localX"), local.x());
        params.insert(QStringLiteral("localY"), local.y());
        d->m_events.dispatchEvent(CustomEvent(type, params, bubbles));
    }
}

void DisplayObject::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_mouseEnabled || insideChildPressTaker()) {
        // Ignoring the press lets Qt offer it to the next item underneath, which is how a press on
        // a child can reach the ancestor that takes it.
        event->ignore();
        return;
    }
    event->accept();
    // Set before the dispatch so that handlers see isPressed() as true. No member is touched after
    // the dispatch, since a handler may delete this object.
    m_pressed = true;
    dispatchPointer(MOUSE_DOWN, event->scenePos());
}

void DisplayObject::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_pressed) {
        event->ignore();
        return;
    }
    dispatchPointer(MOUSE_MOVE, event->scenePos());
}

void DisplayObject::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Cleared first, so handlers of the release already find the object not pressed.
    m_pressed = false;
    QPointer<DisplayObject> self(this);
    const QPointF pos = event->scenePos();
    // Judged before mouseUp goes out, because a handler may move, hide or cover the object and so
    // change the answer.
    const bool over = targetAt(scene(), pos) == this;
    dispatchPointer(MOUSE_UP, pos);
    // A mouseUp handler may have deleted this object, in which case neither of the closing events
    // is sent.
    if (!self) {
        return;
    }
    if (over) {
        dispatchPointer(CLICK, pos);
    } else {
        dispatchPointer(RELEASE_OUTSIDE, pos, false);
    }
}

void DisplayObject::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // A second quick tap is a tap like any other.
    mousePressEvent(event);
}

bool DisplayObject::sceneEvent(QEvent* event)
{
    if (event->type() == QEvent::UngrabMouse) {
        // The grab can end without a release (the item hidden, another grab).
        m_pressed = false;
    }
    // The event is passed on in every case, since the base class also delivers the mouse events
    // through here.
    return QGraphicsObject::sceneEvent(event);
}

QVariant DisplayObject::itemChange(GraphicsItemChange change, const QVariant& value)
{
    switch (change) {
    case ItemChildAddedChange:
    case ItemChildRemovedChange:
        // The children's bounds feed hitRect(), so gaining or losing a child can change this
        // object's own bounds.
        hitGeometryChanged();
        break;
    case ItemSceneHasChanged:
        // The value is the new scene, which is null when the object has left one.
        m_events.dispatchEvent(value.value<QGraphicsScene*>() ? ADDED_TO_STAGE
                                                              : REMOVED_FROM_STAGE);
        break;
    default:
        break;
    }
    return QGraphicsObject::itemChange(change, value);
}

QImage DisplayObject::renderToImage(qreal scaleFactor, QRectF localRect) const
{
    if (localRect.isNull()) {
        localRect = boundingRect() | childrenBoundingRect();
    }
    // Rounded up so that a partly covered last pixel is kept: 30.2 by 10 units at scale 2 give 61
    // by 20 pixels. The minimum of 1 avoids a null image, which a painter could not draw on.
    const QSize size(std::max(1, int(std::ceil(localRect.width() * scaleFactor))),
                     std::max(1, int(std::ceil(localRect.height() * scaleFactor))));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                     QPainter::SmoothPixmapTransform);
    p.scale(scaleFactor, scaleFactor);
    // Applied to points before the scaling above, so the rectangle's top left corner lands on
    // pixel 0, 0. With a corner at -5, -5 and scale 2, the local origin lands on pixel 10, 10.
    p.translate(-localRect.topLeft());
    renderTo(&p, localRect);
    p.end();
    return image;
}

void DisplayObject::renderTo(QPainter* painter, const QRectF& localClip) const
{
    const QTransform base = painter->transform();
    // The clip is only used to skip items lying wholly outside it and is never set on the painter,
    // so an item crossing its edge is drawn in full. A null rectangle turns the skipping off.
    const QRectF deviceClip = localClip.isNull() ? QRectF() : base.mapRect(localClip);
    // As a picture of the object itself: its own position, alpha and visibility (and its
    // parents') do not apply.
    paintSubtree(painter, const_cast<DisplayObject*>(this), base, 1.0, deviceClip);
}

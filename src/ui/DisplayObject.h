#pragma once

#include "core/EventDispatcher.h"

#include <QGraphicsObject>
#include <QImage>
#include <QPointer>

class QGraphicsSceneMouseEvent;

// The node of the display list: a QGraphicsObject with a name, x / y / scale / alpha /
// visibility (Qt's own pos, scale, opacity and visible), children found by name, and an
// EventDispatcher of its own.
//
// Pointer input, in design of a tap-first till:
// - "mouseDown", "mouseMove", "mouseUp" and "click" are dispatched on the target and then on
//   every DisplayObject ancestor (they bubble). params: stageX, stageY (stage pixels),
//   localX, localY (in the coordinates of the object the listener sits on), target (the
//   target as QObject*), targetName.
// - The target of a press is the topmost mouse-enabled object under the pointer; it captures
//   the pointer (Qt's mouse grabber): every move and the release go to it, wherever they are.
// - "click" follows "mouseUp" when the release is over the same target that took the press;
//   otherwise the target receives "releaseOutside" (not bubbling).
// - An object with setTakesChildPresses(true) is itself the target of presses on any of its
//   descendants (they are never targets), so handlers read its own name.
// - A hit margin enlarges the area that takes presses by an invisible border around the
//   object's children (or around an explicit hit area).
// - Objects at alpha 0 or invisible take no presses (Qt's rule), nor do objects that Qt's
//   setEnabled(false) disabled: a control whose clicks must still arrive while it looks
//   disabled keeps a flag of its own instead.
// "addedToStage" / "removedFromStage" follow the object entering or leaving a scene after
// its construction (an object made with a parent already on the stage gets none).
// The stage dispatches the same pointer events for every press, move and release anywhere
// (see Stage).
//
// Ownership follows Qt: a child item belongs to its parent item. removeFromParent() takes an
// object off the display and hands it to the caller.
class DisplayObject : public QGraphicsObject
{
    Q_OBJECT
public:
    static inline const QString MOUSE_DOWN = QStringLiteral("mouseDown");
    static inline const QString MOUSE_MOVE = QStringLiteral("mouseMove");
    static inline const QString MOUSE_UP = QStringLiteral("mouseUp");
    static inline const QString CLICK = QStringLiteral("click");
    static inline const QString RELEASE_OUTSIDE = QStringLiteral("releaseOutside");
    static inline const QString ADDED_TO_STAGE = QStringLiteral("addedToStage");
    static inline const QString REMOVED_FROM_STAGE = QStringLiteral("removedFromStage");

    explicit DisplayObject(QGraphicsItem* parent = nullptr);
    ~DisplayObject() override;

    // Name and children.
    QString name() const { return objectName(); }
    void setName(const QString& name) { setObjectName(name); }
    // The direct child of that name, or nullptr.
    DisplayObject* childByName(const QString& name) const;
    // The first descendant of that name, depth first in stacking order, or nullptr.
    DisplayObject* findByName(const QString& name) const;
    template <class T> T* child(const QString& name) const
    {
        return qobject_cast<T*>(childByName(name));
    }
    // Adds `child` on top of the other children; it becomes owned by this object.
    void addChild(QGraphicsItem* child);
    // Takes this object off its parent and out of the scene; the caller owns it afterwards.
    void removeFromParent();
    // Puts this object above all its current siblings.
    void bringToFront();
    QList<DisplayObject*> displayChildren() const;

    // The display-list vocabulary over Qt's item properties.
    qreal alpha() const { return opacity(); }
    void setAlpha(qreal a) { setOpacity(a); }
    // The object's whole size on screen (own content and children), in its parent's units.
    qreal width() const;
    qreal height() const;

    // Events.
    EventDispatcher& events() { return m_events; }
    void addEventListener(const QString& type, const void* key, EventDispatcher::Handler fn)
    {
        m_events.addEventListener(type, key, std::move(fn));
    }
    void addEventListener(const QString& type, const EventDispatcher::ListenerHandle& handle)
    {
        m_events.addEventListener(type, handle);
    }
    void removeEventListener(const QString& type, const void* key)
    {
        m_events.removeEventListener(type, key);
    }
    void removeEventListener(const QString& type, const EventDispatcher::ListenerHandle& h)
    {
        m_events.removeEventListener(type, h);
    }
    void removeAllListeners(const void* key) { m_events.removeAllListeners(key); }
    bool dispatchEvent(const QString& type, const QVariantMap& params = {})
    {
        return m_events.dispatchEvent(type, params);
    }
    bool dispatchEvent(CustomEvent event) { return m_events.dispatchEvent(std::move(event)); }
    bool hasEventListener(const QString& type) const { return m_events.hasEventListener(type); }
    // Dispatches on this object and then on every DisplayObject ancestor, nearest first.
    void dispatchBubbling(const QString& type, const QVariantMap& params = {});

    // Pointer input.
    void setMouseEnabled(bool on);
    bool mouseEnabled() const { return m_mouseEnabled; }
    void setTakesChildPresses(bool on);
    bool takesChildPresses() const { return m_takesChildPresses; }
    // Invisible border (design units) that also takes presses; 0 for none.
    void setHitMargin(qreal margin);
    qreal hitMargin() const { return m_hitMargin; }
    // An explicit area that takes presses, in local coordinates; a null rect goes back to the
    // bounds of the children.
    void setHitArea(const QRectF& area);
    // The area that takes presses besides the object's own drawing (empty when none).
    QRectF hitRect() const;
    // True while this object holds the pointer after a press on it.
    bool isPressed() const { return m_pressed; }
    // The object that a press at `scenePos` would target, or nullptr.
    static DisplayObject* targetAt(QGraphicsScene* scene, const QPointF& scenePos);

    // Bitmap caching: the object's own drawing is kept as a device-resolution bitmap.
    void setCacheAsBitmap(bool on);
    bool cacheAsBitmap() const { return cacheMode() != NoCache; }

    // Draws this object and its descendants (not what lies around them) into an image of
    // `localRect` (default: everything the subtree covers) at `scale` pixels per unit. The
    // object's own position, alpha and visibility do not apply (a hidden object can be
    // pictured); its descendants are drawn with theirs.
    QImage renderToImage(qreal scale = 1.0, QRectF localRect = {}) const;
    // The same into a painter already set up in this object's local coordinates.
    void renderTo(QPainter* painter, const QRectF& localClip = {}) const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    bool sceneEvent(QEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

    // True when an ancestor takes the presses of its children.
    bool insideChildPressTaker() const;
    // Dispatches a pointer event on `this` and bubbles it up through the ancestors.
    void dispatchPointer(const QString& type, const QPointF& scenePos, bool bubbles = true);
    // Called when the geometry the hit area depends on may have changed.
    void hitGeometryChanged();

private:
    EventDispatcher m_events;
    bool m_mouseEnabled = true;
    bool m_takesChildPresses = false;
    bool m_pressed = false;
    qreal m_hitMargin = 0;
    QRectF m_hitArea;
};

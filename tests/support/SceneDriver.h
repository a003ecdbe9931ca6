#pragma once

#include <QPointF>
#include <QString>

#include <Qt>

#include <functional>

class QGraphicsItem;
class Stage;

// Drives the real scene as a user would: pointer events go to the view's viewport (so the
// view, the scene and its mouse grabber handle them exactly as a real tap or drag), keys go
// to the window (so the application-wide key events and the focused text field see them).
// Positions are stage coordinates (pixels). The stage's window is shown and activated.
class SceneDriver
{
public:
    explicit SceneDriver(Stage& stage);

    void press(const QPointF& pos);
    void move(const QPointF& pos);
    void release(const QPointF& pos);
    // Press and release at one place.
    void click(const QPointF& pos);
    // Press at `from`, `steps` moves in a straight line, release at `to`.
    void drag(const QPointF& from, const QPointF& to, int steps = 10);
    // The same, calling `afterEachMove` after every move (to advance a fake clock, say).
    void drag(const QPointF& from, const QPointF& to, int steps,
              const std::function<void()>& afterEachMove);
    bool isPressed() const { return m_pressed; }

    // The centre of an item's bounds, in stage coordinates.
    static QPointF centreOf(const QGraphicsItem* item);
    void click(const QGraphicsItem* item) { click(centreOf(item)); }
    // A turn of the mouse wheel over `pos`: `notches` steps of 15 degrees, positive away from
    // the user (which scrolls a list towards its top).
    void wheel(const QPointF& pos, int notches);

    // A key press and release; `text` is what the key types ("" for keys without a
    // character). Qt::KeypadModifier marks the number pad's keys.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString& text = {});
    void keyDown(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                 const QString& text = {});
    void keyUp(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               const QString& text = {});
    // Types each character as a key of its own.
    void type(const QString& text);

private:
    void mouse(int type, const QPointF& pos, Qt::MouseButton button);
    void sendKey(int type, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text);

    Stage& m_stage;
    bool m_pressed = false;
};

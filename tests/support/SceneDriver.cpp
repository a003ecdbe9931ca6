/*
 * Turns stage positions and key codes into Qt events and delivers them with sendEvent(), so a call
 * returns only after the event has been handled. Pointer calls meet in mouse(), which maps the
 * position to the viewport; key calls meet in sendKey(), which chooses the receiver. press() and
 * release() keep m_pressed, and the moves between them report the left button as held because of
 * it. A move outside such a pair is a plain hover.
 */
#include "support/SceneDriver.h"

#include "ui/Stage.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

SceneDriver::SceneDriver(Stage& stage) : m_stage(stage)
{
    QGraphicsView* view = m_stage.view();
    // A hidden widget can neither be the active window nor hold the keyboard focus, so showing
    // comes first.
    if (!view->isVisible()) {
        view->show();
    }
    QApplication::setActiveWindow(view);
    view->activateWindow();
    view->setFocus(Qt::OtherFocusReason);
}

void SceneDriver::mouse(int type, const QPointF& pos, Qt::MouseButton button)
{
    QWidget* viewport = m_stage.view()->viewport();
    // mapFromScene() yields whole pixels, so a fractional scene position is rounded here.
    const QPointF local = m_stage.view()->mapFromScene(pos);
    const QPointF global = viewport->mapToGlobal(local);
    // Qt's held buttons describe the state after the event: the left button is included on its
    // press and gone on its release. That is why press() and release() change m_pressed before
    // they call this.
    Qt::MouseButtons buttons = m_pressed ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(QEvent::Type(type), local, local, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

void SceneDriver::press(const QPointF& pos)
{
    m_pressed = true;
    mouse(QEvent::MouseButtonPress, pos, Qt::LeftButton);
}

void SceneDriver::move(const QPointF& pos)
{
    mouse(QEvent::MouseMove, pos, Qt::NoButton);
}

void SceneDriver::release(const QPointF& pos)
{
    m_pressed = false;
    mouse(QEvent::MouseButtonRelease, pos, Qt::LeftButton);
}

void SceneDriver::click(const QPointF& pos)
{
    press(pos);
    release(pos);
}

void SceneDriver::drag(const QPointF& from, const QPointF& to, int steps)
{
    drag(from, to, steps, {});
}

void SceneDriver::drag(const QPointF& from, const QPointF& to, int steps,
                       const std::function<void()>& afterEachMove)
{
    press(from);
    // A count of zero or less still makes one move, which keeps the division below valid and
    // brings the pointer to `to` before the release. With 4 steps from x = 0 to x = 100 the moves
    // land on 25, 50, 75 and 100.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        move(from + (to - from) * (qreal(i) / steps));
        if (afterEachMove) {
            afterEachMove();
        }
    }
    release(to);
}

void SceneDriver::wheel(const QPointF& pos, int notches)
{
    QWidget* viewport = m_stage.view()->viewport();
    const QPointF local = m_stage.view()->mapFromScene(pos);
    const QPointF global = viewport->mapToGlobal(local);
    // The pixel delta stays empty and only the angle delta is filled, as for a plain wheel. A step
    // is 120 eighths of a degree, so 2 notches give 240.
    QWheelEvent event(local, global, QPoint(),
                      QPoint(0, notches * QWheelEvent::DefaultDeltasPerStep), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

QPointF SceneDriver::centreOf(const QGraphicsItem* item)
{
    return item->sceneBoundingRect().center();
}

void SceneDriver::sendKey(int type, Qt::Key key, Qt::KeyboardModifiers modifiers,
                          const QString& text)
{
    QKeyEvent event(QEvent::Type(type), key, modifiers, text);
    QWindow* window = m_stage.view()->window()->windowHandle();
    // The handle is null until the widget has a native window; the view then takes the event
    // directly.
    if (window) {
        QApplication::sendEvent(window, &event);
    } else {
        QApplication::sendEvent(m_stage.view(), &event);
    }
}

void SceneDriver::keyDown(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    sendKey(QEvent::KeyPress, key, modifiers, text);
}

void SceneDriver::keyUp(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    sendKey(QEvent::KeyRelease, key, modifiers, text);
}

void SceneDriver::key(Qt::Key k, Qt::KeyboardModifiers modifiers, const QString& text)
{
    keyDown(k, modifiers, text);
    keyUp(k, modifiers, text);
}

void SceneDriver::type(const QString& text)
{
    for (const QChar c : text) {
        // A character outside ASCII keeps Key_unknown and is carried by the event's text alone.
        Qt::Key k = Qt::Key_unknown;
        if (c.isLetter() && c.toUpper().unicode() < 128) {
            // Both cases share one key: 'c' and 'C' are Key_A + 2, and Shift tells them apart
            // below.
            k = Qt::Key(Qt::Key_A + (c.toUpper().unicode() - 'A'));
        } else if (c.isDigit() && c.unicode() < 128) {
            k = Qt::Key(Qt::Key_0 + (c.unicode() - '0'));
        } else if (c.unicode() < 128) {
            // For printable ASCII punctuation and the space, Qt's key codes equal the character
            // codes.
            k = Qt::Key(c.unicode());
        }
        const Qt::KeyboardModifiers mods =
            c.isUpper() ? Qt::ShiftModifier : Qt::KeyboardModifiers(Qt::NoModifier);
        key(k, mods, QString(c));
    }
}

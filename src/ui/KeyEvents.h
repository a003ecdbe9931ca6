#pragma once

#include "core/EventDispatcher.h"

#include <QVariantMap>

class QKeyEvent;

// Key events of the whole application, whatever window or control has the focus: "keyDown"
// and "keyUp" with params keyCode (KeyCode), charCode (the UTF-16 code of the typed
// character, 0 for keys without one), shiftKey, ctrlKey, altKey and numpad (bool).
// The stage re-dispatches them on itself; text fields dispatch them on themselves too.
class KeyEvents : public StaticEventSource<KeyEvents>
{
public:
    static inline const QString KEY_DOWN = QStringLiteral("keyDown");
    static inline const QString KEY_UP = QStringLiteral("keyUp");

    // Starts watching the application's key events; later calls change nothing.
    static void install();

    // The key code of a Qt key; `keypad` tells the number pad's keys apart.
    static int keyCode(int qtKey, bool keypad);
    // The params of "keyDown" / "keyUp" for a Qt key event.
    static QVariantMap params(const QKeyEvent* event);
};

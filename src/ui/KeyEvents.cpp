/*
 * Turns Qt key events into application-wide keyDown and keyUp events carrying PC key codes.
 * install() puts a filter on the application object, which sees events before their receivers do;
 * the filter picks those addressed to a window and dispatches them with the map built by params().
 * That map takes its key code from keyCode(), which needs both the Qt key and whether it came from
 * the number pad. The filter only observes, so normal key handling continues afterwards.
 */
#include "ui/KeyEvents.h"

#include "ui/KeyCodes.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

namespace {

// A key event travels from the window to the focused widget and up its parents; it is
// reported once, as the window receives it.
class KeyFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type t = event->type();
        // Only a QWindow passes this test. The same press is sent again to the focused widget, and
        // without the test it would be reported a second time.
        if ((t == QEvent::KeyPress || t == QEvent::KeyRelease) && watched->isWindowType()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            KeyEvents::dispatchEvent(t == QEvent::KeyPress ? KeyEvents::KEY_DOWN
                                                           : KeyEvents::KEY_UP,
                                     KeyEvents::params(key));
        }
        return false;
    }
};

} // namespace

void KeyEvents::install()
{
    // The filter is a child of the application and is deleted with it, which clears this pointer,
    // so a later application can be given a new filter. While one exists, further calls do
    // nothing; a call before the application exists has no effect and can be repeated.
    static QPointer<KeyFilter> filter;
    if (filter || !QCoreApplication::instance()) {
        return;
    }
    filter = new KeyFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

// Digits, letters and function keys are consecutive in both numberings, so an offset is enough: 7
// gives 48 + 7 = 55 on the main row and 96 + 7 = 103 on the number pad, and F5 gives 112 + 4 =
// 116. The remaining keys are listed one by one.
int KeyEvents::keyCode(int k, bool keypad)
{
    if (k >= Qt::Key_0 && k <= Qt::Key_9) {
        return (keypad ? KeyCode::Numpad0 : KeyCode::Number0) + (k - Qt::Key_0);
    }
    if (k >= Qt::Key_A && k <= Qt::Key_Z) {
        return KeyCode::A + (k - Qt::Key_A);
    }
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) {
        return KeyCode::F1 + (k - Qt::Key_F1);
    }
    switch (k) {
    case Qt::Key_Backspace:
        return KeyCode::Backspace;
    case Qt::Key_Tab:
    // Qt reports Shift with Tab as a key of its own; the shiftKey entry keeps the two apart.
    case Qt::Key_Backtab:
        return KeyCode::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return KeyCode::Enter;
    case Qt::Key_Shift:
        return KeyCode::Shift;
    case Qt::Key_Control:
    // Meta shares the Control code, but the ctrlKey entry in params() follows the Control modifier
    // alone.
    case Qt::Key_Meta:
        return KeyCode::Control;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return KeyCode::Alt;
    case Qt::Key_CapsLock:
        return KeyCode::CapsLock;
    case Qt::Key_Escape:
        return KeyCode::Escape;
    case Qt::Key_Space:
        return KeyCode::Space;
    case Qt::Key_PageUp:
        return KeyCode::PageUp;
    case Qt::Key_PageDown:
        return KeyCode::PageDown;
    case Qt::Key_End:
        return KeyCode::End;
    case Qt::Key_Home:
        return KeyCode::Home;
    case Qt::Key_Left:
        return KeyCode::Left;
    case Qt::Key_Up:
        return KeyCode::Up;
    case Qt::Key_Right:
        return KeyCode::Right;
    case Qt::Key_Down:
        return KeyCode::Down;
    case Qt::Key_Insert:
        return KeyCode::Insert;
    case Qt::Key_Delete:
        return KeyCode::Delete;
    case Qt::Key_Asterisk:
        // Qt names the character typed, not the key, so an asterisk from the main row has to be
        // led back to the 8 key, 48 + 8 = 56. The other shifted symbols below are led back to
        // their keys in the same way.
        return keypad ? KeyCode::NumpadMultiply : KeyCode::Number0 + 8;
    case Qt::Key_Plus:
        return keypad ? KeyCode::NumpadAdd : KeyCode::Equal;
    case Qt::Key_Minus:
        return keypad ? KeyCode::NumpadSubtract : KeyCode::Minus;
    case Qt::Key_Period:
        return keypad ? KeyCode::NumpadDecimal : KeyCode::Period;
    case Qt::Key_Slash:
        return keypad ? KeyCode::NumpadDivide : KeyCode::Slash;
    case Qt::Key_Comma:
        // Some layouts have a comma on the number pad's decimal key, so it shares the code of the
        // period there.
        return keypad ? KeyCode::NumpadDecimal : KeyCode::Comma;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return KeyCode::Semicolon;
    case Qt::Key_Equal:
        return KeyCode::Equal;
    case Qt::Key_Underscore:
        return KeyCode::Minus;
    case Qt::Key_Less:
        return KeyCode::Comma;
    case Qt::Key_Greater:
        return KeyCode::Period;
    case Qt::Key_Question:
        return KeyCode::Slash;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return KeyCode::Backquote;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return KeyCode::LeftBracket;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return KeyCode::Backslash;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return KeyCode::RightBracket;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return KeyCode::Quote;
    // The shifted digits of the main row (US layout).
    case Qt::Key_Exclam:
        return KeyCode::Number0 + 1;
    case Qt::Key_At:
        return KeyCode::Number0 + 2;
    case Qt::Key_NumberSign:
        return KeyCode::Number0 + 3;
    case Qt::Key_Dollar:
        return KeyCode::Number0 + 4;
    case Qt::Key_Percent:
        return KeyCode::Number0 + 5;
    case Qt::Key_AsciiCircum:
        return KeyCode::Number0 + 6;
    case Qt::Key_Ampersand:
        return KeyCode::Number0 + 7;
    case Qt::Key_ParenLeft:
        return KeyCode::Number0 + 9;
    // The 0 key comes after 9 on the row but has the lowest digit code, so nothing is added.
    case Qt::Key_ParenRight:
        return KeyCode::Number0;
    default:
        // A key without a code is still dispatched, with keyCode 0; a listener can then go by
        // charCode.
        return KeyCode::None;
    }
}

QVariantMap KeyEvents::params(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool keypad = mods & Qt::KeypadModifier;
    const QString text = event->text();
    // Only the first UTF-16 unit of the text is used, and 0 stands for a key that types nothing.
    // Unlike keyCode it follows the case: an unshifted A key gives 97 here and 65 there.
    int charCode = text.isEmpty() ? 0 : text.at(0).unicode();
    // Both Enter keys report 13 whatever text the platform attaches to them. Their keyCode is 13
    // as well, so only the numpad entry tells them apart.
    if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return) {
        charCode = '\r';
    }
    return {
        {QStringLiteral("keyCode"), keyCode(event->key(), keypad)},
        {QStringLiteral("charCode"), charCode},
        {QStringLiteral("shiftKey"), bool(mods & Qt::ShiftModifier)},
        {QStringLiteral("ctrlKey"), bool(mods & Qt::ControlModifier)},
        {QStringLiteral("altKey"), bool(mods & Qt::AltModifier)},
        {QStringLiteral("numpad"), keypad},
    };
}

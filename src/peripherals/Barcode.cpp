/*
 * Gathers typed characters in one static buffer shared by the key handler and a timer. _activate
 * subscribes once to key-down events, every key but ENTER restarts the timer that empties the
 * buffer, and ENTER reports the code if anything was gathered.
 */
#include "peripherals/Barcode.h"

#include "ui/KeyCodes.h"
#include "ui/KeyEvents.h"

namespace {
const char kListener = 0;
}

void Barcode::_init()
{
    stopTimer();
    s_code.clear();
}

void Barcode::_activate()
{
    if (s_listening)
        return;
    s_listening = true;
    KeyEvents::install();
    KeyEvents::addEventListener(KeyEvents::KEY_DOWN, &kListener, &Barcode::onKeyDown);
}

void Barcode::_deactivate()
{
    KeyEvents::removeEventListener(KeyEvents::KEY_DOWN, &kListener);
    s_listening = false;
    stopTimer();
    s_code.clear();
}

void Barcode::stopTimer()
{
    Clock::clearTimer(s_timer);
    s_timer = 0;
}

void Barcode::restartTimer()
{
    stopTimer();
    s_timer = Clock::setTimeout(clearDelayMs, [] {
        s_timer = 0;
        s_code.clear();
    });
}

void Barcode::onKeyDown(const CustomEvent& event)
{
    const QVariantMap& p = event.params();
    if (p.value(QStringLiteral("keyCode")).toInt() == KeyCode::Enter) {
        if (s_code.isEmpty())
            return;
        // Copied and cleared before the dispatch, so that a listener which calls collected() or
        // feeds more keys starts from an empty code.
        const QString code = s_code;
        stopTimer();
        s_code.clear();
        dispatchEvent(BARCODE_SCAN, {{QStringLiteral("code"), code}});
        return;
    }
    const int charCode = p.value(QStringLiteral("charCode")).toInt();
    if (charCode != 0)
        s_code.append(QChar(static_cast<char16_t>(charCode)));
    restartTimer();
}

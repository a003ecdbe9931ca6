#pragma once

#include "core/EventDispatcher.h"
#include "platform/Clock.h"

#include <QString>

// Reads a barcode scanner that types like a keyboard: the characters of the application's
// key-down events gather into a code that ENTER reports as "barcodeScan" {code}. Characters
// more than 500 ms apart do not make a code together.
class Barcode : public StaticEventSource<Barcode>
{
public:
    static inline const QString BARCODE_SCAN = QStringLiteral("barcodeScan");
    static constexpr int clearDelayMs = 500;

    static void _init();
    static void _activate();
    static void _deactivate();

    static const QString& collected() { return s_code; }

private:
    static void onKeyDown(const CustomEvent& event);
    static void restartTimer();
    static void stopTimer();

    static inline QString s_code;
    static inline bool s_listening = false;
    static inline Clock::TimerId s_timer = 0;
};

#pragma once

#include "platform/Clock.h"

#include <QObject>

// Counts the turns of the UI thread's event loop while it lives: one posted call after another,
// so the count stands still while the thread is held by one long call.
class LoopTurns
{
public:
    LoopTurns() { next(); }
    LoopTurns(const LoopTurns&) = delete;
    LoopTurns& operator=(const LoopTurns&) = delete;

    int count() const { return m_count; }

private:
    void next()
    {
        Clock::post(
            [this] {
                ++m_count;
                next();
            },
            &m_context);
    }

    QObject m_context; // a call still queued when the counter goes is dropped with it
    int m_count = 0;
};

#pragma once

#include "platform/FakeClock.h"

// Installs a fake clock for the lifetime of the scope.
class FakeClockScope
{
public:
    explicit FakeClockScope(const QDateTime& start = QDateTime(QDate(2026, 3, 14), QTime(9, 30)))
        : m_clock(start)
    {
        Clock::setBackend(&m_clock);
    }
    ~FakeClockScope() { Clock::setBackend(nullptr); }
    FakeClock& clock() { return m_clock; }
    void advance(qint64 ms) { m_clock.advance(ms); }

private:
    FakeClock m_clock;
};

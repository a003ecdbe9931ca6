/*
 * Time is a wall-clock base plus a millisecond counter that only advance() moves, running due
 * callbacks on the way. One map orders timers by due time and the other finds them by id, so both
 * must change together.
 */
#include "platform/FakeClock.h"

FakeClock::FakeClock(const QDateTime& start) : m_wallStart(start) {}

FakeClock::~FakeClock()
{
    if (Clock::backend() == this) {
        Clock::setBackend(nullptr);
    }
}

QDateTime FakeClock::now() const
{
    return m_wallStart.addMSecs(m_monotonic);
}

void FakeClock::setNow(const QDateTime& wall)
{
    // Takes off the elapsed milliseconds that now() adds back; timers keep their due times.
    m_wallStart = wall.addMSecs(-m_monotonic);
}

quint64 FakeClock::startTimer(qint64 ms, std::function<void()> fn)
{
    const Key key{m_monotonic + qMax<qint64>(0, ms), ++m_nextId};
    m_due.insert(key, std::move(fn));
    m_keys.insert(key.id, key);
    return key.id;
}

void FakeClock::stopTimer(quint64 id)
{
    const auto it = m_keys.find(id);
    if (it == m_keys.end()) {
        return;
    }
    m_due.remove(it.value());
    m_keys.erase(it);
}

void FakeClock::advance(qint64 ms)
{
    const qint64 target = m_monotonic + qMax<qint64>(0, ms);
    while (!m_due.isEmpty() && m_due.firstKey().due <= target) {
        const Key key = m_due.firstKey();
        // Removed from both maps before the call, so the callback can start or stop timers itself.
        std::function<void()> fn = m_due.take(key);
        m_keys.remove(key.id);
        m_monotonic = key.due;
        fn();
    }
    m_monotonic = target;
}

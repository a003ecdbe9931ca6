#pragma once

#include "platform/Clock.h"

#include <QMap>

// A clock that stands still until a test advances it; timers fire in due order.
class FakeClock : public ClockBackend
{
public:
    explicit FakeClock(const QDateTime& start = QDateTime(QDate(2026, 3, 14), QTime(9, 30, 0)));
    ~FakeClock() override;

    QDateTime now() const override;
    qint64 monotonicMs() const override { return m_monotonic; }
    quint64 startTimer(qint64 ms, std::function<void()> fn) override;
    void stopTimer(quint64 id) override;

    // Moves time forward, firing every timer that falls due, each at its own moment.
    void advance(qint64 ms);
    void setNow(const QDateTime& wall);
    int pendingTimers() const { return m_due.size(); }

private:
    struct Key
    {
        qint64 due;
        quint64 id;
        bool operator<(const Key& o) const { return due != o.due ? due < o.due : id < o.id; }
    };
    QDateTime m_wallStart;
    qint64 m_monotonic = 0;
    quint64 m_nextId = 0;
    QMap<Key, std::function<void()>> m_due;
    QHash<quint64, Key> m_keys;
};

/*
 * Passes time queries and timers to one replaceable backend, by default one built on QTimer. A
 * timeout is a single backend timer, whose id is handed out as it is. An interval is a chain of
 * one-shot timers: each tick starts the next, while a table maps the interval's fixed public id to
 * the backend timer now pending. Replacing the backend empties that table and raises the
 * generation count. Posted calls bypass the backend and go through Qt's event queue.
 */
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

class RealClockBackend : public ClockBackend
{
public:
    RealClockBackend() { m_elapsed.start(); }

    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override { return m_elapsed.elapsed(); }

    quint64 startTimer(qint64 ms, std::function<void()> fn) override
    {
        const quint64 id = ++m_nextId;
        auto* timer = new QTimer();
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        // Leaving the table first means a callback that stops its own id finds nothing to delete;
        // deleteLater is needed because the timer is still emitting here.
        QObject::connect(timer, &QTimer::timeout, timer, [this, id, fn = std::move(fn)]() {
            if (QTimer* t = m_timers.take(id)) {
                t->deleteLater();
            }
            fn();
        });
        m_timers.insert(id, timer);
        // QTimer takes an int here: a negative delay becomes 0, and anything above 2147483647 ms,
        // about 24.8 days, is cut to that.
        timer->start(static_cast<int>(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
        return id;
    }

    void stopTimer(quint64 id) override
    {
        // Deleted at once, not later: a stopped timer is never inside its own timeout (that one
        // leaves the table before it calls back), and one stopped as the program ends would
        // otherwise wait for a turn of the loop that never comes.
        delete m_timers.take(id);
    }

private:
    QElapsedTimer m_elapsed;
    quint64 m_nextId = 0;
    QHash<quint64, QTimer*> m_timers;
};

RealClockBackend& realBackend()
{
    static RealClockBackend backend;
    return backend;
}

ClockBackend* g_backend = nullptr;
quint64 g_backendGeneration = 0;

struct IntervalState
{
    Clock::TimerId publicId = 0;
    quint64 currentTimer = 0;
    std::function<void()> tick;
};

QHash<Clock::TimerId, std::shared_ptr<IntervalState>>& intervals()
{
    static QHash<Clock::TimerId, std::shared_ptr<IntervalState>> map;
    return map;
}

// Interval ids start at 2^62 + 1, far above a backend that counts up from 1, so clearTimer can
// tell the two kinds apart by looking in the table.
Clock::TimerId g_nextIntervalId = 1ULL << 62;

} // namespace

ClockBackend* Clock::backend()
{
    return g_backend ? g_backend : &realBackend();
}

quint64 Clock::backendGeneration()
{
    return g_backendGeneration;
}

void Clock::setBackend(ClockBackend* backend)
{
    g_backend = backend;
    ++g_backendGeneration;
    // A tick still pending in the old backend holds only a weak pointer to its state, so it ends
    // without calling back.
    intervals().clear();
}

QDateTime Clock::now()
{
    return backend()->now();
}

qint64 Clock::nowMs()
{
    return backend()->now().toMSecsSinceEpoch();
}

qint64 Clock::monotonicMs()
{
    return backend()->monotonicMs();
}

Clock::TimerId Clock::setTimeout(qint64 ms, std::function<void()> fn, QObject* context)
{
    if (context) {
        QPointer<QObject> guard(context);
        ClockBackend* owner = backend();
        const quint64 generation = g_backendGeneration;
        const TimerId id = owner->startTimer(ms, [guard, fn = std::move(fn)]() {
            if (guard) {
                fn();
            }
        });
        // A timer whose context is gone can no longer call back: it goes with its context
        // instead of waiting out its time (or outliving the program).
        QObject::connect(context, &QObject::destroyed, [owner, generation, id] {
            // After a backend change the caller may have deleted the old owner, so its pointer
            // must not be used.
            if (g_backendGeneration == generation) {
                owner->stopTimer(id);
            }
        });
        return id;
    }
    return backend()->startTimer(ms, std::move(fn));
}

Clock::TimerId Clock::setInterval(qint64 ms, std::function<void()> fn, QObject* context)
{
    auto state = std::make_shared<IntervalState>();
    state->publicId = ++g_nextIntervalId;
    const bool hasContext = context != nullptr;
    QPointer<QObject> guard(context);
    // The tick is stored in the state itself; a shared pointer captured there would keep the state
    // alive for ever.
    std::weak_ptr<IntervalState> weak = state;
    state->tick = [weak, ms, fn = std::move(fn), guard, hasContext]() {
        auto s = weak.lock();
        if (!s) {
            return;
        }
        // A null guard alone could also mean that no context was given, hence hasContext.
        if (hasContext && !guard) {
            intervals().remove(s->publicId);
            return;
        }
        // Re-arm first so that the callback may clear the interval.
        s->currentTimer = backend()->startTimer(ms, s->tick);
        fn();
    };
    state->currentTimer = backend()->startTimer(ms, state->tick);
    intervals().insert(state->publicId, state);
    return state->publicId;
}

void Clock::clearTimer(TimerId id)
{
    if (id == 0) {
        return;
    }
    if (auto state = intervals().take(id)) {
        backend()->stopTimer(state->currentTimer);
        return;
    }
    backend()->stopTimer(id);
}

void Clock::post(std::function<void()> fn, QObject* context)
{
    QObject* target = context ? context : QCoreApplication::instance();
    // Without a context or an application object there is nothing to queue the call on, so it is
    // dropped.
    if (!target) {
        return;
    }
    QMetaObject::invokeMethod(target, std::move(fn), Qt::QueuedConnection);
}

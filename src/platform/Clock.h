#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

// All time in the register goes through here: wall time, monotonic milliseconds, timers and
// posted calls. Tests swap the backend for a FakeClock and advance it by hand.
class ClockBackend
{
public:
    virtual ~ClockBackend() = default;
    virtual QDateTime now() const = 0;
    virtual qint64 monotonicMs() const = 0;
    // Starts a one-shot timer; the returned id is never 0.
    virtual quint64 startTimer(qint64 ms, std::function<void()> fn) = 0;
    virtual void stopTimer(quint64 id) = 0;
};

class Clock
{
public:
    using TimerId = quint64;

    static QDateTime now();
    static qint64 nowMs();
    static qint64 monotonicMs();

    // A call after `ms`; with a context it is dropped once the context is destroyed.
    static TimerId setTimeout(qint64 ms, std::function<void()> fn, QObject* context = nullptr);
    // A repeating call every `ms` until cleared (or the context is gone).
    static TimerId setInterval(qint64 ms, std::function<void()> fn, QObject* context = nullptr);
    static void clearTimer(TimerId id);
    // Runs `fn` on the event loop after the current call has returned; never uses the fake
    // clock, so answers that must arrive "after the call" keep that order in tests too.
    static void post(std::function<void()> fn, QObject* context = nullptr);

    // Replaces the backend (nullptr restores the real one). The caller keeps ownership.
    static void setBackend(ClockBackend* backend);
    static ClockBackend* backend();
    // Changes with every setBackend(): timers of an earlier backend are gone.
    static quint64 backendGeneration();
};

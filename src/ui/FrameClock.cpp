/*
 * Runs one shared frame timer for all listeners, built from single timeouts that each schedule the
 * next. Adding a listener starts a run, tick calls the listeners and scheduleNext sets the
 * following timeout, until the last listener goes or the rate becomes 0. All of it works on the
 * one State object, whose generation number ties each timeout to the run that set it.
 */
#include "ui/FrameClock.h"

#include "platform/Clock.h"

#include <QMap>
#include <QPointer>

#include <cmath>

namespace {

struct Listener
{
    std::function<void()> fn;
    QPointer<QObject> context;
    // Tells a listener that never had a context from one whose context has been destroyed; the
    // pointer is null in both cases.
    bool hasContext = false;
};

struct State
{
    QMap<FrameClock::ListenerId, Listener> listeners;
    FrameClock::ListenerId nextId = 0;
    int fps = 60;
    qint64 frames = 0;
    // A generation number tells a pending tick of a stopped (or replaced) run to do nothing.
    quint64 generation = 0;
    bool running = false;
    quint64 backendGeneration = 0;
    Clock::TimerId timer = 0;
    qint64 runStart = 0;
    qint64 runFrames = 0;
};

State& state()
{
    static State s;
    return s;
}

void scheduleNext();

void tick(quint64 generation)
{
    State& s = state();
    if (generation != s.generation || !s.running) {
        return;
    }
    s.timer = 0;
    ++s.frames;
    ++s.runFrames;
    // Listeners may add or remove others while being called, so the loop walks a copy, in order of
    // registration. One removed meanwhile is skipped by the lookup below; one added waits for the
    // next frame.
    const auto snapshot = s.listeners;
    for (auto it = snapshot.begin(); it != snapshot.end(); ++it) {
        if (!s.listeners.contains(it.key())) {
            continue;
        }
        if (it->hasContext && !it->context) {
            s.listeners.remove(it.key());
            continue;
        }
        it->fn();
    }
    // A listener may have stopped or restarted the run. A restarted run has its own timeout, and
    // scheduling here too would double the frames.
    if (generation == s.generation && s.running) {
        scheduleNext();
    }
}

void scheduleNext()
{
    State& s = state();
    // Frames keep to an ideal schedule so that a 60 fps rate averages 16.67 ms.
    const qint64 due = s.runStart + std::llround((s.runFrames + 1) * 1000.0 / s.fps);
    // At 60 fps the first frames are due 17, 33 and 50 ms after the start. A frame that is already
    // late waits 0 ms.
    const qint64 wait = std::max<qint64>(0, due - Clock::monotonicMs());
    const quint64 generation = s.generation;
    s.timer = Clock::setTimeout(wait, [generation] { tick(generation); });
}

void stop()
{
    State& s = state();
    ++s.generation;
    // A timer id means something only to the backend that issued it, so it is not cleared on
    // another one.
    if (s.running && s.timer && s.backendGeneration == Clock::backendGeneration()) {
        Clock::clearTimer(s.timer);
    }
    s.timer = 0;
    s.running = false;
}

void startIfNeeded()
{
    State& s = state();
    // A run whose clock was swapped (a test's fake clock came or went) is restarted.
    const bool stale = s.running && s.backendGeneration != Clock::backendGeneration();
    if ((s.running && !stale) || s.fps <= 0 || s.listeners.isEmpty()) {
        return;
    }
    stop();
    s.running = true;
    s.backendGeneration = Clock::backendGeneration();
    s.runStart = Clock::monotonicMs();
    s.runFrames = 0;
    scheduleNext();
}

} // namespace

FrameClock::ListenerId FrameClock::addFrameListener(std::function<void()> fn, QObject* context)
{
    State& s = state();
    const ListenerId id = ++s.nextId;
    s.listeners.insert(id, Listener{std::move(fn), QPointer<QObject>(context), context != nullptr});
    startIfNeeded();
    return id;
}

void FrameClock::ensureRunning()
{
    startIfNeeded();
}

void FrameClock::removeFrameListener(ListenerId id)
{
    State& s = state();
    s.listeners.remove(id);
    if (s.listeners.isEmpty()) {
        stop();
    }
}

int FrameClock::listenerCount()
{
    return int(state().listeners.size());
}

void FrameClock::setFrameRate(int fps)
{
    State& s = state();
    fps = std::max(0, fps);
    if (fps == s.fps) {
        return;
    }
    s.fps = fps;
    // Due times are counted from the run's start at the current rate, so the count must start
    // afresh. Otherwise, going from 60 to 30 fps after 60 frames would put the next one at 2033
    // ms.
    stop();
    startIfNeeded();
}

int FrameClock::frameRate()
{
    return state().fps;
}

qint64 FrameClock::frameCount()
{
    return state().frames;
}

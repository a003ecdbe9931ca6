/*
 * Runs timed changes of item properties or plain numbers, and delayed calls. The factory functions
 * fill a Tween and pass it to launch() or arm(); arm() lists it in the shared TweenRunner and sets
 * an end timer. Frames then drive step(), which applies eased values, while the timer or a late
 * enough frame leads to finish(). Every way of stopping goes through deactivate(), which clears
 * the timer and leaves the list.
 */
#include "ui/Tween.h"

#include "core/WhileAlive.h"
#include "platform/Clock.h"
#include "ui/FrameClock.h"

#include <QPointF>

#include <cmath>

// Owns the running tweens and the single frame listener they share, which is registered only while
// the list has entries.
struct TweenRunner
{
    // These Ptrs keep a tween alive when its creator drops the returned one.
    QList<Tween::Ptr> active;
    FrameClock::ListenerId frameListener = 0;

    static TweenRunner& instance()
    {
        static TweenRunner runner;
        return runner;
    }

    void add(const Tween::Ptr& t)
    {
        active.append(t);
        if (!frameListener) {
            frameListener = FrameClock::addFrameListener([this] { onFrame(); });
        } else {
            FrameClock::ensureRunning();
        }
    }

    void remove(Tween* t)
    {
        active.removeIf([t](const Tween::Ptr& p) { return p.get() == t; });
        if (active.isEmpty() && frameListener) {
            FrameClock::removeFrameListener(frameListener);
            frameListener = 0;
        }
    }

    void onFrame()
    {
        const qint64 now = Clock::monotonicMs();
        // Callbacks run by step() may start or kill tweens, so the loop walks a copy. A tween
        // killed meanwhile is inactive and its step() returns at once; one added now gets its
        // first step on a later frame.
        const QList<Tween::Ptr> snapshot = active;
        for (const Tween::Ptr& t : snapshot) {
            t->step(now);
        }
    }
};

Tween::~Tween() = default;

bool Tween::ownerGone() const
{
    // A QPointer is null both when never set and after its object's destruction; m_hasOwner tells
    // the two apart.
    return m_hasOwner && !m_owner;
}

Tween::Ptr Tween::launch(Ptr t)
{
    if (t->m_durationMs <= 0) {
        t->m_start = Clock::monotonicMs();
        // finish() ignores inactive tweens, so the flag is set although this one never enters the
        // runner or gets a timer.
        t->m_active = true;
        t->finish();
        return t;
    }
    return arm(std::move(t));
}

// Runs the tween on the frames and ends it exactly at its end time on the clock.
Tween::Ptr Tween::arm(Ptr t)
{
    t->m_start = Clock::monotonicMs();
    t->m_active = true;
    TweenRunner::instance().add(t);
    // The timer gets a weak pointer, so a pending timer doesn't by itself keep a stopped tween
    // alive.
    std::weak_ptr<Tween> weak = t;
    t->m_endTimer = Clock::setTimeout(t->m_durationMs, whileAliveCall(weak, [](Tween& self) {
                                          // The timer has fired; zeroing the id keeps deactivate()
                                          // from clearing it again.
                                          self.m_endTimer = 0;
                                          self.finish();
                                      }));
    return t;
}

Tween::Ptr Tween::to(QGraphicsObject* target, qreal seconds, const TweenVars& vars,
                     const QEasingCurve& ease, Callback onComplete)
{
    Ptr t(new Tween);
    t->m_owner = target;
    t->m_hasOwner = true;
    t->m_ease = ease;
    t->m_onComplete = std::move(onComplete);
    // Negative times count as 0, and anything under half a millisecond rounds to 0 and ends at
    // once in launch().
    t->m_durationMs = std::llround(std::max<qreal>(0, seconds) * 1000);
    // Without a target the tween is returned inactive, and onComplete isn't called.
    if (!target) {
        return t;
    }
    if (vars.x) {
        t->m_channels.append({X, target->x(), *vars.x});
    }
    if (vars.y) {
        t->m_channels.append({Y, target->y(), *vars.y});
    }
    if (vars.alpha) {
        t->m_channels.append({Alpha, target->opacity(), *vars.alpha});
    }
    if (vars.scale) {
        t->m_channels.append({Scale, target->scale(), *vars.scale});
    }
    // The newer tween wins the properties it drives.
    const QList<Ptr> running = TweenRunner::instance().active;
    for (const Ptr& other : running) {
        if (other->m_owner != target) {
            continue;
        }
        for (const Channel& mine : std::as_const(t->m_channels)) {
            const bool overlaps =
                std::any_of(other->m_channels.begin(), other->m_channels.end(),
                            [&](const Channel& c) { return c.prop == mine.prop; });
            if (overlaps) {
                // Stops the older tween as a whole: if it drives x and alpha and the new one only
                // alpha, x stays where it is.
                other->kill();
                break;
            }
        }
    }
    return launch(t);
}

Tween::Ptr Tween::fadeTo(QGraphicsObject* target, qreal seconds, qreal alpha,
                         const QEasingCurve& ease, Callback onComplete)
{
    TweenVars vars;
    vars.alpha = alpha;
    return to(target, seconds, vars, ease, std::move(onComplete));
}

Tween::Ptr Tween::moveTo(QGraphicsObject* target, qreal seconds, const QPointF& pos,
                         const QEasingCurve& ease, Callback onComplete)
{
    TweenVars vars;
    vars.x = pos.x();
    vars.y = pos.y();
    return to(target, seconds, vars, ease, std::move(onComplete));
}

Tween::Ptr Tween::value(qreal from, qreal to, qreal seconds, const QEasingCurve& ease,
                        std::function<void(qreal)> onUpdate, Callback onComplete, QObject* owner)
{
    Ptr t(new Tween);
    t->m_owner = owner;
    // Without an owner, ownerGone() stays false and the tween runs its full time.
    t->m_hasOwner = owner != nullptr;
    t->m_ease = ease;
    t->m_onUpdate = std::move(onUpdate);
    t->m_onComplete = std::move(onComplete);
    t->m_durationMs = std::llround(std::max<qreal>(0, seconds) * 1000);
    t->m_channels.append({Value, from, to});
    return launch(t);
}

// Has no channels, so its steps only watch the owner and the time. Given a context, it counts as a
// tween of that object for killTweensOf() and isTweening().
Tween::Ptr Tween::delayedCall(qreal seconds, Callback fn, QObject* context)
{
    Ptr t(new Tween);
    t->m_owner = context;
    t->m_hasOwner = context != nullptr;
    t->m_onComplete = std::move(fn);
    // Never within the call: a zero delay still goes through the clock.
    t->m_durationMs = std::max<qint64>(0, std::llround(std::max<qreal>(0, seconds) * 1000));
    return arm(std::move(t));
}

void Tween::killTweensOf(QObject* target)
{
    // A null target would otherwise match every tween that has no owner.
    if (!target) {
        return;
    }
    const QList<Ptr> running = TweenRunner::instance().active;
    for (const Ptr& t : running) {
        if (t->m_owner == target) {
            t->kill();
        }
    }
}

bool Tween::isTweening(QObject* target)
{
    const QList<Ptr>& running = TweenRunner::instance().active;
    return std::any_of(running.begin(), running.end(),
                       [target](const Ptr& t) { return t->m_owner == target; });
}

int Tween::activeCount()
{
    return int(TweenRunner::instance().active.size());
}

void Tween::kill()
{
    deactivate();
    m_onComplete = {};
}

void Tween::deactivate()
{
    if (!m_active) {
        return;
    }
    m_active = false;
    if (m_endTimer) {
        Clock::clearTimer(m_endTimer);
        m_endTimer = 0;
    }
    // The runner may hold the last Ptr, and removing it would destroy this object in mid-call. The
    // copy lasts only until this method returns, so finish() holds its own.
    Ptr keep = shared_from_this();
    TweenRunner::instance().remove(this);
}

void Tween::step(qint64 now)
{
    if (!m_active) {
        return;
    }
    if (ownerGone()) {
        kill();
        return;
    }
    // A frame can come at or after the end time before the timer is handled; whichever is first
    // finishes the tween.
    if (m_durationMs <= 0 || now - m_start >= m_durationMs) {
        finish();
        return;
    }
    // Started at 1000 for 200 ms, a frame at 1050 gives 0.25; OutQuad eases that to 0.4375, so a
    // channel from 0 to 100 is set to 43.75.
    const qreal progress = qreal(now - m_start) / qreal(m_durationMs);
    if (!m_channels.isEmpty()) {
        apply(m_ease.valueForProgress(progress), false);
    }
}

void Tween::apply(qreal eased, bool end)
{
    auto* item = qobject_cast<QGraphicsObject*>(m_owner.data());
    for (const Channel& c : std::as_const(m_channels)) {
        // The end takes `to` itself, as the interpolation could miss it by a rounding error.
        qreal v = end ? c.to : c.from + (c.to - c.from) * eased;
        // The scene compares positions fuzzily: a step within a hair of the end would be kept
        // and the exact end refused after it, so such a step is the end already.
        if (QPointF(v, 0) == QPointF(c.to, 0)) {
            v = c.to;
        }
        switch (c.prop) {
        case X:
            if (item)
                item->setX(v);
            break;
        case Y:
            if (item)
                item->setY(v);
            break;
        case Alpha:
            if (item)
                item->setOpacity(v);
            break;
        case Scale:
            if (item)
                item->setScale(v);
            break;
        case Value:
            if (m_onUpdate)
                m_onUpdate(v);
            break;
        }
    }
}

void Tween::finish()
{
    if (!m_active) {
        return;
    }
    Ptr keep = shared_from_this();
    if (ownerGone()) {
        kill();
        return;
    }
    // Still active here, so an onUpdate that kills the tween also clears m_onComplete, and no
    // completion follows.
    apply(1.0, true);
    // The callback is taken out and the tween deactivated before the call, so the callback sees it
    // as ended, can start another on the same target, and can't be run twice.
    Callback done = std::move(m_onComplete);
    m_onComplete = {};
    deactivate();
    if (done) {
        done();
    }
}

/*
 * Builds a list of closures, each of which starts a tween, a pause or a call and is handed a
 * callback that moves the sequence on. start() rewinds the index and enters runNext(), which takes
 * one step and keeps the tween it returns so that kill() can stop it. The sequence holds a
 * reference to itself from start() until it finishes or is killed.
 */
#include "ui/TweenSequence.h"

#include "core/WhileAlive.h"

TweenSequence::Ptr TweenSequence::create()
{
    return Ptr(new TweenSequence);
}

TweenSequence& TweenSequence::to(QGraphicsObject* target, qreal seconds, const TweenVars& vars,
                                 const QEasingCurve& ease)
{
    // The pointer clears itself when the target is destroyed, so the step is then skipped and the
    // sequence goes on.
    QPointer<QGraphicsObject> guard(target);
    m_steps.append([guard, seconds, vars, ease](Tween::Callback next) -> Tween::Ptr {
        if (!guard) {
            next();
            return nullptr;
        }
        return Tween::to(guard, seconds, vars, ease, std::move(next));
    });
    return *this;
}

TweenSequence& TweenSequence::delay(qreal seconds)
{
    m_steps.append(
        [seconds](Tween::Callback next) { return Tween::delayedCall(seconds, std::move(next)); });
    return *this;
}

TweenSequence& TweenSequence::call(Tween::Callback fn)
{
    m_steps.append([fn = std::move(fn)](Tween::Callback next) -> Tween::Ptr {
        if (fn) {
            fn();
        }
        next();
        return nullptr;
    });
    return *this;
}

void TweenSequence::start(Tween::Callback onComplete)
{
    kill();
    m_onComplete = std::move(onComplete);
    m_index = 0;
    m_active = true;
    m_self = shared_from_this();
    runNext();
}

void TweenSequence::kill()
{
    m_active = false;
    if (m_current) {
        m_current->kill();
        m_current.reset();
    }
    m_self.reset();
}

void TweenSequence::runNext()
{
    Ptr keep = shared_from_this();
    if (!m_active) {
        return;
    }
    if (m_index >= m_steps.size()) {
        m_active = false;
        m_current.reset();
        // Moved out before the call, so a callback that calls start() again cannot have its new
        // callback overwritten.
        Tween::Callback done = std::move(m_onComplete);
        m_onComplete = {};
        m_self.reset();
        if (done) {
            done();
        }
        return;
    }
    const int index = m_index++;
    std::weak_ptr<TweenSequence> weak = keep;
    const int generation = index;
    // Step 0 runs with m_index at 1, so its callback advances only while m_index is still 1; a
    // repeated call finds 2 and does nothing.
    Tween::Ptr t = m_steps[index](whileAliveCall(weak, [generation](TweenSequence& self) {
        if (self.m_active && self.m_index == generation + 1) {
            self.runNext();
        }
    }));
    // A step that finished within the call has already moved on.
    if (m_active && m_index == index + 1) {
        m_current = t;
    }
}

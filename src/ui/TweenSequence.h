#pragma once

#include "ui/Tween.h"

#include <QList>

// Steps run one after another, each starting from where the previous one left its target:
// tweens, pauses and calls. It holds itself while it runs.
class TweenSequence : public std::enable_shared_from_this<TweenSequence>
{
public:
    using Ptr = std::shared_ptr<TweenSequence>;

    static Ptr create();

    TweenSequence& to(QGraphicsObject* target, qreal seconds, const TweenVars& vars,
                      const QEasingCurve& ease = QEasingCurve::Linear);
    TweenSequence& delay(qreal seconds);
    TweenSequence& call(Tween::Callback fn);

    // Runs the steps from the first; onComplete after the last one.
    void start(Tween::Callback onComplete = {});
    // Stops the running step where it is; nothing further runs.
    void kill();
    bool isActive() const { return m_active; }

private:
    TweenSequence() = default;
    using Step = std::function<Tween::Ptr(Tween::Callback next)>;
    void runNext();

    QList<Step> m_steps;
    int m_index = 0;
    bool m_active = false;
    Tween::Ptr m_current;
    Tween::Callback m_onComplete;
    Ptr m_self;
};

#include "ui/KineticThrow.h"

#include <algorithm>
#include <cmath>

qreal ThrowPlan::valueAt(qreal elapsed) const
{
    if (elapsed >= seconds || seconds <= 0) {
        return to;
    }
    const qreal t = std::max<qreal>(0, elapsed) / seconds;
    const qreal rest = 1 - t;
    return from + (to - from) * (1 - rest * rest * rest * rest * rest);
}

qreal ThrowPlan::startSpeed() const
{
    return seconds > 0 ? 5 * (to - from) / seconds : 0;
}

ThrowPlan KineticThrow::plan(qreal position, qreal velocity, qreal min, qreal max, qreal resistance,
                             qreal minSeconds, qreal maxSeconds)
{
    if (min > max) {
        std::swap(min, max);
    }
    if (!std::isfinite(velocity)) {
        velocity = 0;
    }
    const auto clampSeconds = [&](qreal s) {
        return std::isfinite(s) ? std::clamp(s, minSeconds, maxSeconds) : maxSeconds;
    };
    ThrowPlan p;
    p.from = position;
    const qreal nearest = std::clamp(position, min, max);
    const auto settle = [&] {
        p.to = nearest;
        p.endsAtLimit = nearest != position;
        p.seconds = minSeconds;
        return p;
    };
    if (velocity == 0) {
        return settle();
    }
    p.seconds = clampSeconds(resistance > 0 ? std::abs(velocity) / resistance : maxSeconds);
    // The quintic ease-out starts at 5 x its average speed.
    const qreal end = position + velocity * p.seconds / 5;
    // Beyond a limit and not thrown back inside it: the same snap back as without a throw.
    if ((position > max && end > max) || (position < min && end < min)) {
        return settle();
    }
    if (end >= min && end <= max) {
        p.to = end;
        return p;
    }
    // Passes the limit it heads for; ends there, still starting at the release speed.
    const qreal limit = end > max ? max : min;
    p.to = limit;
    p.endsAtLimit = true;
    p.seconds = clampSeconds(5 * (limit - position) / velocity);
    return p;
}

Tween::Ptr KineticThrow::run(const ThrowPlan& plan, std::function<void(qreal)> onUpdate,
                             Tween::Callback onComplete, QObject* owner)
{
    // Qt's OutQuint is 1 - (1 - t)^5, the plan's own curve; the tween ends at its exact time,
    // also on a fake clock.
    return Tween::value(plan.from, plan.to, plan.seconds, QEasingCurve::OutQuint,
                        std::move(onUpdate), std::move(onComplete), owner);
}

Tween::Ptr KineticThrow::throwY(QGraphicsObject* target, qreal velocity, qreal min, qreal max,
                                std::function<void(qreal)> onUpdate, Tween::Callback onComplete,
                                qreal resistance, qreal minSeconds, qreal maxSeconds)
{
    if (!target) {
        return nullptr;
    }
    const ThrowPlan p = plan(target->y(), velocity, min, max, resistance, minSeconds, maxSeconds);
    QPointer<QGraphicsObject> guard(target);
    return run(
        p,
        [guard, onUpdate = std::move(onUpdate)](qreal y) {
            if (guard) {
                guard->setY(y);
                if (onUpdate) {
                    onUpdate(y);
                }
            }
        },
        std::move(onComplete), target);
}

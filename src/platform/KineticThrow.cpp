/*
 * Works out where a throw ends and how long it lasts, then runs that plan as a tween on an item's
 * y.
 */
#include "platform/KineticThrow.h"

#include <algorithm>
#include <cmath>

ThrowPlan KineticThrow::plan(qreal position, qreal velocity, qreal min, qreal max, qreal resistance,
                             qreal minSeconds, qreal maxSeconds)
{
    if (min > max) {
        std::swap(min, max);
    }
    ThrowPlan p;
    p.from = position;
    const qreal natural = resistance > 0 ? std::abs(velocity) / resistance : maxSeconds;
    // With the default resistance of 200, a speed of 1000 gives 1000 / 200 = 5 seconds and a
    // travel of 1000 * 5 / 5 = 1000 units.
    p.seconds = std::clamp(natural, minSeconds, maxSeconds);
    // The quintic ease-out starts at 5 x its average speed.
    const qreal end = position + velocity * p.seconds / 5;
    if (end >= min && end <= max) {
        p.to = end;
        return p;
    }
    const qreal limit = end > max ? max : min;
    p.to = limit;
    p.endsAtLimit = true;
    const qreal distance = limit - position;
    // The signs must agree, otherwise the division below would give a negative duration.
    if (velocity != 0 && distance != 0 && (distance > 0) == (velocity > 0)) {
        // The travel formula solved for time: 100 units left at speed 1000 take 5 * 100 / 1000 =
        // 0.5 seconds.
        p.seconds = std::clamp(5 * distance / velocity, minSeconds, maxSeconds);
    } else {
        p.seconds = minSeconds;
    }
    return p;
}

Tween::Ptr KineticThrow::throwY(QGraphicsObject* target, qreal velocity, qreal min, qreal max,
                                std::function<void(qreal)> onUpdate, Tween::Callback onComplete,
                                qreal resistance, qreal minSeconds, qreal maxSeconds)
{
    if (!target) {
        return nullptr;
    }
    const ThrowPlan p = plan(target->y(), velocity, min, max, resistance, minSeconds, maxSeconds);
    // Becomes null when the item is destroyed, so a later step does nothing.
    QPointer<QGraphicsObject> guard(target);
    return Tween::value(
        p.from, p.to, p.seconds, QEasingCurve::OutQuint,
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

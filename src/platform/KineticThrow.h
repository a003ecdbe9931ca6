#pragma once

#include "platform/Tween.h"

// Where a throw goes and how long it takes.
struct ThrowPlan
{
    qreal from = 0;
    qreal to = 0;
    qreal seconds = 0;
    bool endsAtLimit = false;
};

// The kinetic throw: a glide with a quintic ease-out (1 - (1 - t)^5) whose starting speed
// equals the release speed. Its natural duration is |v| / resistance, held within
// [minSeconds, maxSeconds]; it covers v * duration / 5. When that would pass a limit it ends
// exactly at the limit, still starting at the release speed (so it arrives sooner); a start
// beyond a limit, or a speed away from the limit it must reach, comes back in minSeconds.
class KineticThrow
{
public:
    static constexpr qreal defaultResistance = 200;
    static constexpr qreal defaultMinSeconds = 0.25;
    static constexpr qreal defaultMaxSeconds = 10;

    // `min` <= `max` are the limits of the position; velocity in units per second.
    static ThrowPlan plan(qreal position, qreal velocity, qreal min, qreal max,
                          qreal resistance = defaultResistance,
                          qreal minSeconds = defaultMinSeconds,
                          qreal maxSeconds = defaultMaxSeconds);

    // Glides `target`'s y by plan(); onUpdate after every step with the new y.
    static Tween::Ptr throwY(QGraphicsObject* target, qreal velocity, qreal min, qreal max,
                             std::function<void(qreal)> onUpdate = {},
                             Tween::Callback onComplete = {}, qreal resistance = defaultResistance,
                             qreal minSeconds = defaultMinSeconds,
                             qreal maxSeconds = defaultMaxSeconds);
};

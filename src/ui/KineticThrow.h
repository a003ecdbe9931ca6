#pragma once

#include "ui/Tween.h"

// Where a throw goes and how long it takes, and the curve between.
struct ThrowPlan
{
    qreal from = 0;
    qreal to = 0;
    qreal seconds = 0;
    bool endsAtLimit = false;

    // The position `elapsed` seconds after the start; `to` from the end on.
    qreal valueAt(qreal elapsed) const;
    // The speed at the start, in units per second.
    qreal startSpeed() const;
};

// The kinetic throw: a glide with a quintic ease-out (1 - (1 - t)^5) whose starting speed
// equals the release speed. Its natural duration is |v| / resistance, held within
// [minSeconds, maxSeconds]; it covers v * duration / 5. When that would pass a limit it ends
// exactly at the limit, still starting at the release speed (so it arrives sooner). A start
// beyond a limit that the throw would not bring back inside (no speed, a speed outwards, or
// too slow a speed inwards) comes back to that limit in minSeconds.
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

    // Runs `plan` on the clock, handing every new position to onUpdate; with an owner it
    // ends with the owner (see Tween::value).
    static Tween::Ptr run(const ThrowPlan& plan, std::function<void(qreal)> onUpdate,
                          Tween::Callback onComplete = {}, QObject* owner = nullptr);

    // Glides `target`'s y by plan(); onUpdate after every step with the new y.
    static Tween::Ptr throwY(QGraphicsObject* target, qreal velocity, qreal min, qreal max,
                             std::function<void(qreal)> onUpdate = {},
                             Tween::Callback onComplete = {}, qreal resistance = defaultResistance,
                             qreal minSeconds = defaultMinSeconds,
                             qreal maxSeconds = defaultMaxSeconds);
};

#pragma once

// The glide of a thrown list: a quintic ease-out (at the fraction t of its time it has covered
// 1 - (1 - t)^5 of its distance) whose starting speed equals the release speed. Without a
// limit in the way it lasts |v| / resistance seconds; its duration is held to
// [kMinSeconds, kMaxSeconds]; a glide that would pass a limit ends exactly at it.
class GlideCurve
{
public:
    static constexpr double kResistance = 200; // design units per second, per second
    static constexpr double kMinSeconds = 0.25;
    static constexpr double kMaxSeconds = 10;

    GlideCurve() = default;
    // From `from` with starting velocity `velocity` (units per second) within [min, max].
    static GlideCurve plan(double from, double velocity, double min, double max);

    double from() const { return m_from; }
    double to() const { return m_to; }
    double seconds() const { return m_seconds; }
    // The position `elapsed` seconds after the start; `to()` from the end on.
    double valueAt(double elapsed) const;
    // The speed at the start, in units per second.
    double startSpeed() const;

private:
    GlideCurve(double from, double to, double seconds);
    double m_from = 0;
    double m_to = 0;
    double m_seconds = kMinSeconds;
};

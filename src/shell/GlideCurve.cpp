#include "shell/GlideCurve.h"

#include <algorithm>
#include <cmath>

namespace {

double clampSeconds(double s)
{
    if (!std::isfinite(s)) {
        return GlideCurve::kMaxSeconds;
    }
    return std::clamp(s, GlideCurve::kMinSeconds, GlideCurve::kMaxSeconds);
}

} // namespace

GlideCurve::GlideCurve(double from, double to, double seconds)
    : m_from(from), m_to(to), m_seconds(seconds)
{
}

GlideCurve GlideCurve::plan(double from, double velocity, double min, double max)
{
    if (min > max) {
        min = max;
    }
    if (!std::isfinite(velocity)) {
        velocity = 0;
    }
    // Beyond a limit and not heading back inside: ease back to that limit in the shortest time.
    if ((from > max && velocity >= 0) || (from < min && velocity <= 0)) {
        return GlideCurve(from, from > max ? max : min, kMinSeconds);
    }
    if (velocity == 0) {
        return GlideCurve(from, std::clamp(from, min, max), kMinSeconds);
    }
    // The quintic starts at 5 x distance / duration; matching the release speed gives the
    // distance for a duration.
    double seconds = clampSeconds(std::fabs(velocity) / kResistance);
    double to = from + velocity * seconds / 5;
    // Heading back inside too slowly to get there: the same snap back as without a throw.
    if ((from > max && to > max) || (from < min && to < min)) {
        return GlideCurve(from, from > max ? max : min, kMinSeconds);
    }
    const double limit = velocity > 0 ? max : min;
    if ((velocity > 0 && to > limit) || (velocity < 0 && to < limit)) {
        to = limit;
        seconds = clampSeconds(5 * (limit - from) / velocity);
    }
    return GlideCurve(from, to, seconds);
}

double GlideCurve::valueAt(double elapsed) const
{
    if (elapsed >= m_seconds) {
        return m_to;
    }
    const double t = std::max(0.0, elapsed) / m_seconds;
    const double rest = 1 - t;
    return m_from + (m_to - m_from) * (1 - rest * rest * rest * rest * rest);
}

double GlideCurve::startSpeed() const
{
    return 5 * (m_to - m_from) / m_seconds;
}

/*
 * Turns pointer positions into content positions: press() fixes the offset between the two,
 * follow() applies it and shifts the samples, and releaseVelocity() measures from the older one.
 */
#include "shell/ScrollMotion.h"

#include <algorithm>
#include <cmath>

bool ScrollMotion::passesTolerance(double pressStageY, double stageY, double ratio)
{
    if (ratio <= 0) {
        ratio = 1;
    }
    return std::fabs(stageY - pressStageY) / ratio >= kMoveTolerance;
}

bool ScrollMotion::press(double pointerY, double position, double contentHeight,
                         double viewportHeight, qint64 nowMs)
{
    // This also zeroes m_yOffset, so it has to run before the offset is set.
    resetSamples(position, nowMs);
    m_yOffset = pointerY - position;
    setOverlap(contentHeight, viewportHeight);
    const bool caught = m_isMoving;
    m_isMoving = false;
    return caught;
}

double ScrollMotion::follow(double pointerY, qint64 nowMs)
{
    m_isMoving = true;
    const double free = pointerY - m_yOffset;
    double position = free;
    // With an overlap of 300, a free position of 40 becomes 20 and one of -400 becomes -350.
    if (free > top()) {
        position = (free + top()) / 2;
    } else if (free < top() - m_yOverlap) {
        position = (free + top() - m_yOverlap) / 2;
    }
    if (nowMs - m_t2 > kSampleMs) {
        m_y2 = m_y1;
        m_t2 = m_t1;
        m_y1 = position;
        m_t1 = nowMs;
    }
    return position;
}

double ScrollMotion::releaseVelocity(double position, qint64 nowMs) const
{
    const qint64 dt = nowMs - m_t2;
    // A release within the same millisecond would otherwise divide by zero.
    if (dt <= 0) {
        return 0;
    }
    return (position - m_y2) / (double(dt) / 1000.0);
}

void ScrollMotion::resetSamples(double position, qint64 nowMs)
{
    m_y1 = m_y2 = position;
    m_t1 = m_t2 = nowMs;
    m_yOffset = 0;
}

void ScrollMotion::setOverlap(double contentHeight, double viewportHeight)
{
    m_yOverlap = std::max(0.0, contentHeight - viewportHeight);
}

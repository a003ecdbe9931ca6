#pragma once

#include <QtGlobal>

// The drag side of a kinetic list, in design units and clock milliseconds: where the content
// goes while the pointer holds it (half as far as the pointer past either end) and the release
// velocity from two samples. The viewport's top is 0; the content position is its y.
class ScrollMotion
{
public:
    // Vertical movement on an item, in design units, that turns a press into a drag.
    static constexpr double kMoveTolerance = 20;
    // Age of the older sample after which the samples move on.
    static constexpr qint64 kSampleMs = 50;

    // True when a press at stage y `pressStageY` has moved far enough, on a stage of `ratio`
    // pixels per design unit.
    static bool passesTolerance(double pressStageY, double stageY, double ratio);

    // A press at `pointerY` (list coordinates) on a content at `position`. Returns true when
    // the press catches a moving list (it then follows the pointer at once); clears moving.
    bool press(double pointerY, double position, double contentHeight, double viewportHeight,
               qint64 nowMs);
    // The content position for a pointer at `pointerY`; sets moving and keeps the samples.
    double follow(double pointerY, qint64 nowMs);
    // Units per second from the older sample to `position` now; 0 when no time has passed.
    double releaseVelocity(double position, qint64 nowMs) const;
    // Both samples at (position, now), no offset: how a deletion restarts the settling.
    void resetSamples(double position, qint64 nowMs);
    void setOverlap(double contentHeight, double viewportHeight);

    double top() const { return 0; }
    double minPosition() const { return -m_yOverlap; }
    double overlap() const { return m_yOverlap; }
    bool isMoving() const { return m_isMoving; }
    void setMoving(bool moving) { m_isMoving = moving; }

private:
    double m_y1 = 0; // newer sample
    qint64 m_t1 = 0;
    double m_y2 = 0; // older sample
    qint64 m_t2 = 0;
    double m_yOffset = 0;
    double m_yOverlap = 0;
    bool m_isMoving = false;
};

#pragma once

#include "ui/DisplayObject.h"

#include <QHash>
#include <QList>

// A display object whose look is chosen by a frame number, 1 to totalFrames(). A subclass
// either draws the current frame itself (override paint() and read currentFrame()) or binds
// children to frames with showOnFrames(); both may be combined. A clip never plays on its
// own: what advances it (a control's state, the "loop" tick) calls gotoAndStop.
class Clip : public DisplayObject
{
    Q_OBJECT
public:
    explicit Clip(int totalFrames = 1, QGraphicsItem* parent = nullptr);

    int currentFrame() const { return m_frame; }
    int totalFrames() const { return m_total; }
    // At least 1; the current frame is kept within the new range.
    void setTotalFrames(int total);
    // Shows `frame`, held within [1, totalFrames()].
    void gotoAndStop(int frame);
    // The next frame, wrapping from the last to 1; the previous one, wrapping from 1 to the last.
    void nextFrame();
    void prevFrame();

    // `child` is visible only while one of `frames` is shown (an empty list: on every frame).
    void showOnFrames(QGraphicsItem* child, const QList<int>& frames);

protected:
    // Called after every change of frame (also by gotoAndStop to the frame already shown).
    virtual void frameChanged(int frame);

private:
    void applyFrameVisibility();

    int m_total = 1;
    int m_frame = 1;
    QHash<QGraphicsItem*, QList<int>> m_frameChildren;
};

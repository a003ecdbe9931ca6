/*
 * Holds a current frame between 1 and m_total and shows or hides the bound children to match it.
 * Stepping, wrapping and shrinking the total all end in gotoAndStop, which clamps, applies
 * visibility, asks for a repaint and calls frameChanged last, so an override sees the children
 * already switched.
 */
#include "ui/Clip.h"

#include <algorithm>

Clip::Clip(int totalFrames, QGraphicsItem* parent)
    : DisplayObject(parent), m_total(std::max(1, totalFrames))
{
}

void Clip::setTotalFrames(int total)
{
    m_total = std::max(1, total);
    if (m_frame > m_total) {
        gotoAndStop(m_total);
    }
}

void Clip::gotoAndStop(int frame)
{
    m_frame = std::clamp(frame, 1, m_total);
    applyFrameVisibility();
    update();
    frameChanged(m_frame);
}

void Clip::nextFrame()
{
    gotoAndStop(m_frame >= m_total ? 1 : m_frame + 1);
}

void Clip::prevFrame()
{
    gotoAndStop(m_frame <= 1 ? m_total : m_frame - 1);
}

void Clip::showOnFrames(QGraphicsItem* child, const QList<int>& frames)
{
    if (!child) {
        return;
    }
    if (child->parentItem() != this) {
        addChild(child);
    }
    // An empty list means no binding: an earlier one is dropped and the child shown at once, since
    // later frame changes no longer touch it.
    if (frames.isEmpty()) {
        m_frameChildren.remove(child);
        child->setVisible(true);
        return;
    }
    m_frameChildren.insert(child, frames);
    child->setVisible(frames.contains(m_frame));
}

void Clip::frameChanged(int) {}

void Clip::applyFrameVisibility()
{
    for (auto it = m_frameChildren.begin(); it != m_frameChildren.end();) {
        if (it.key()->parentItem() != this) {
            it = m_frameChildren.erase(it);
            continue;
        }
        it.key()->setVisible(it.value().contains(m_frame));
        ++it;
    }
}

/*
 * Steps a clip through its frames on the stage's LOOP events. _play() sets the start frame and cue
 * points and calls listen(true), each event then runs advance(), and _stop() or the destructor
 * takes the listener off. The stage is looked up in GlobalStore when listening begins, so it must
 * be published before _play() for the clip to move.
 */
#include "shell/CustomClip.h"

#include "shell/GlobalStore.h"
#include "ui/Stage.h"

#include <QPainter>

CustomClip::CustomClip(int totalFrames, QGraphicsItem* parent) : Clip(totalFrames, parent) {}

CustomClip::~CustomClip()
{
    listen(false);
}

int CustomClip::frameFrom(const QVariant& frame) const
{
    if (frame.typeId() == QMetaType::QString) {
        const QString s = frame.toString();
        if (s == QLatin1String("first")) {
            return 1;
        }
        if (s == QLatin1String("last")) {
            return totalFrames();
        }
    }
    bool ok = false;
    const int n = frame.toInt(&ok);
    // With 4 frames, 9 becomes 4 and 0 becomes 1; a value that doesn't convert to a number keeps
    // the current frame.
    return ok ? std::clamp(n, 1, totalFrames()) : currentFrame();
}

void CustomClip::_play(const QVariant& frame, const QVariantMap& cuePoints)
{
    // Without a frame, the visibility and the earlier cue points stay as they are.
    if (frame.isValid()) {
        setVisible(true);
        gotoAndStop(frameFrom(frame));
        m_cuePoints = cuePoints;
    }
    m_playing = true;
    listen(true);
}

void CustomClip::_stop(const QVariant& frame)
{
    m_playing = false;
    listen(false);
    if (frame.isValid()) {
        gotoAndStop(frameFrom(frame));
    }
}

void CustomClip::_hide()
{
    _stop(1);
    setVisible(false);
}

void CustomClip::listen(bool on)
{
    // Removing first leaves one listener after repeated _play() calls, and takes it off the stage
    // that holds it, even if another has been published since.
    if (m_stage) {
        m_stage->removeEventListener(Stage::LOOP, this);
    }
    m_stage = on ? GlobalStore::objectAs<Stage>(GlobalStore::STAGE) : nullptr;
    if (m_stage) {
        m_stage->addEventListener(Stage::LOOP, this, [this](const CustomEvent&) { advance(); });
    }
}

void CustomClip::advance()
{
    if (!m_playing) {
        return;
    }
    const int next = currentFrame() + 1;
    if (next > totalFrames()) {
        gotoAndStop(1);
        dispatchEvent(COMPLETE);
    } else {
        gotoAndStop(next);
        dispatchEvent(PROGRESS);
    }
    // Read after the dispatch above, whose listeners may have moved the clip to another frame or
    // stopped it; hence also the second test of m_playing.
    const QString key = QString::number(currentFrame());
    if (m_playing && m_cuePoints.contains(key)) {
        dispatchEvent(CUE_POINT, m_cuePoints.value(key).toMap());
    }
}

void CustomClip::setFramePainter(const QRectF& bounds, FramePainter painter)
{
    prepareGeometryChange();
    m_bounds = bounds;
    m_painter = std::move(painter);
    update();
}

QRectF CustomClip::boundingRect() const
{
    return m_bounds | Clip::boundingRect();
}

void CustomClip::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_painter) {
        painter->save();
        m_painter(painter, currentFrame());
        painter->restore();
    }
}

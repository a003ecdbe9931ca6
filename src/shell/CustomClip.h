#pragma once

#include "ui/Clip.h"

#include <QPointer>
#include <QVariant>

#include <functional>

// A clip with numbered frames that advances one frame per "loop" tick of the stage (about 30
// a second) instead of following the display's frame rate; it plays endlessly, wrapping from
// the last frame to 1. Events: "progress" after each advance, "complete" on each wrap,
// "cuePoint" (params: the value stored for the frame now shown) after either.
class Stage;

class CustomClip : public Clip
{
    Q_OBJECT
public:
    static inline const QString PROGRESS = QStringLiteral("progress");
    static inline const QString COMPLETE = QStringLiteral("complete");
    static inline const QString CUE_POINT = QStringLiteral("cuePoint");

    using FramePainter = std::function<void(QPainter*, int frame)>;

    explicit CustomClip(int totalFrames, QGraphicsItem* parent = nullptr);
    ~CustomClip() override;

    // `frame`: "first", "last", a number (held to the frames), or nothing to go on from the
    // current frame. Given a frame, the clip becomes visible and takes `cuePoints` (frame
    // number to record), replacing earlier ones.
    void _play(const QVariant& frame = {}, const QVariantMap& cuePoints = {});
    // Stops advancing; with a frame, goes to it (same rules as _play).
    void _stop(const QVariant& frame = {});
    // Stops at frame 1 and becomes invisible.
    void _hide();
    bool isPlaying() const { return m_playing; }

    // Draws the clip's look for a frame within `bounds`, for clips without children.
    void setFramePainter(const QRectF& bounds, FramePainter painter);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    int frameFrom(const QVariant& frame) const;
    void advance();
    void listen(bool on);

    bool m_playing = false;
    QPointer<Stage> m_stage; // where the clip listens for "loop"
    QVariantMap m_cuePoints;
    QRectF m_bounds;
    FramePainter m_painter;
};

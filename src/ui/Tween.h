#pragma once

#include <QEasingCurve>
#include <QGraphicsObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

// The curves the screens name; all are Qt's.
namespace Ease {
inline const QEasingCurve linear{QEasingCurve::Linear};
inline const QEasingCurve strongOut{QEasingCurve::OutQuint}; // 1 - (1 - t)^5
inline const QEasingCurve strongIn{QEasingCurve::InQuint};
inline const QEasingCurve strongInOut{QEasingCurve::InOutQuint};
inline const QEasingCurve regularOut{QEasingCurve::OutQuad};
} // namespace Ease

// What a tween drives on a display object; unset members are left alone.
struct TweenVars
{
    std::optional<qreal> x;
    std::optional<qreal> y;
    std::optional<qreal> alpha;
    std::optional<qreal> scale;
};

// Time-based tweens on Clock and the FrameClock: values are stepped on every frame and set
// exactly to their end when the duration has passed (a timer marks the end, so the
// completion comes at its exact time on a FakeClock too). Easing curves are Qt's: "strong
// ease-out" is QEasingCurve::OutQuint, 1 - (1 - t)^5.
//
// A tween holds itself while it runs; keep the Ptr only to kill it. Starting a tween on a
// target kills the target's running tweens that drive any of the same properties. A tween
// whose target (or context) is destroyed ends silently, without its completion.
class Tween : public std::enable_shared_from_this<Tween>
{
public:
    using Ptr = std::shared_ptr<Tween>;
    using Callback = std::function<void()>;

    // Tweens the members of `vars` from their current values. A duration of 0 sets the end
    // values and calls onComplete before returning.
    static Ptr to(QGraphicsObject* target, qreal seconds, const TweenVars& vars,
                  const QEasingCurve& ease = QEasingCurve::OutQuint, Callback onComplete = {});
    static Ptr fadeTo(QGraphicsObject* target, qreal seconds, qreal alpha,
                      const QEasingCurve& ease = QEasingCurve::OutQuint, Callback onComplete = {});
    static Ptr moveTo(QGraphicsObject* target, qreal seconds, const QPointF& pos,
                      const QEasingCurve& ease = QEasingCurve::OutQuint, Callback onComplete = {});
    // A number from `from` to `to`, handed to onUpdate on every step (the last one is `to`).
    // With an owner, killTweensOf(owner) stops it and the owner's destruction ends it.
    static Ptr value(qreal from, qreal to, qreal seconds, const QEasingCurve& ease,
                     std::function<void(qreal)> onUpdate, Callback onComplete = {},
                     QObject* owner = nullptr);
    // Calls `fn` after `seconds` (also 0: later, never within the call); dropped once the
    // context is destroyed.
    static Ptr delayedCall(qreal seconds, Callback fn, QObject* context = nullptr);

    // Stops every running tween of `target`, where it is, without completion.
    static void killTweensOf(QObject* target);
    static bool isTweening(QObject* target);
    static int activeCount();

    // Stops where it is; no completion.
    void kill();
    bool isActive() const { return m_active; }
    qreal duration() const { return m_durationMs / 1000.0; }
    // Brings the tween to its end values at once and calls its completion.
    void complete() { finish(); }

    ~Tween();

private:
    Tween() = default;
    enum Prop { X, Y, Alpha, Scale, Value };
    struct Channel
    {
        Prop prop;
        qreal from;
        qreal to;
    };
    static Ptr launch(Ptr tween);
    static Ptr arm(Ptr tween);
    void step(qint64 now);
    void apply(qreal eased, bool end);
    void finish();
    void deactivate();
    bool ownerGone() const;
    friend struct TweenRunner;

    QPointer<QObject> m_owner;
    bool m_hasOwner = false;
    QList<Channel> m_channels;
    QEasingCurve m_ease;
    std::function<void(qreal)> m_onUpdate;
    Callback m_onComplete;
    qint64 m_start = 0;
    qint64 m_durationMs = 0;
    quint64 m_endTimer = 0;
    bool m_active = false;
};

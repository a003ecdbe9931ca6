#pragma once

#include "core/EventDispatcher.h"
#include "platform/OsInfo.h"

#include <QObject>
#include <QPointF>
#include <QSize>

#include <functional>
#include <memory>

class DisplayObject;
class QGraphicsScene;
class QGraphicsView;

// The root of the display: the scene and the view (the window), in stage pixels. Layers are
// scaled by the owner with ratio() to draw the 960 x 720 design.
//
// Events on the stage's own dispatcher:
// - "mouseDown", "mouseMove", "mouseUp" {stageX, stageY}: every press, move and release
//   anywhere on the stage, after the target object handled it;
// - "keyDown", "keyUp": the application-wide key events (params as KeyEvents);
// - "enterFrame" on every frame and "loop" on the first frame after more than 33.333 ms
//   since the previous "loop", while the frame loop runs;
// - "resize" on every change of the stage size (anyone may also dispatch it, e.g. after the
//   zoom setting changed); "resizeScreen" 50 ms after the last of a burst of "resize"
//   events, with the scale values already updated, while the resize handling runs.
class Stage : public QObject
{
    Q_OBJECT
public:
    static inline const QString LOOP = QStringLiteral("loop");
    static inline const QString ENTER_FRAME = QStringLiteral("enterFrame");
    static inline const QString RESIZE = QStringLiteral("resize");
    static inline const QString RESIZE_SCREEN = QStringLiteral("resizeScreen");
    static constexpr int designWidth = 960;
    static constexpr int designHeight = 720;
    static constexpr qreal loopIntervalMs = 1000.0 / 30;
    static constexpr int resizeDebounceMs = 50;
    static constexpr int defaultFrameRate = 60;

    // Stacked bottom to top.
    enum class Layer { Screens, Dialogs, Keyboards, Overlays };

    // The scale of the design on a stage (the RESCALE_* values).
    struct ScaleValues
    {
        qreal ratio = 1;      // stage pixels per design unit
        qreal stageWidth = 0; // pixels
        qreal stageHeight = 0;
        qreal rescaleStageWidth = 0; // the stage in design units
        qreal rescaleStageHeight = 0;
        qreal rescaleOriginalWidth = 0;  // 960 / ratio
        qreal rescaleOriginalHeight = 0; // 720 / ratio
    };
    // Windows and MacOS keep the design size (base 1, zoom 100); Linux scales to 90 % of the
    // width (base W / 960, zoom 90); others to the width (zoom 100). A zoom setting that is
    // a non-zero number (percent) replaces the default zoom.
    static ScaleValues computeScale(const QSizeF& stagePixels, const QString& osClass,
                                    const QString& zoomSetting = {});

    explicit Stage(const QString& osClass = OsInfo::osClass(), QObject* parent = nullptr);
    ~Stage() override;

    QGraphicsScene* scene() const;
    QGraphicsView* view() const;
    // The top of the display list; layers are its children.
    DisplayObject* root() const;
    DisplayObject* layer(Layer layer) const;
    QString osClass() const { return m_osClass; }

    // Shows the window: maximised on Windows and MacOS, at its size elsewhere.
    void show();
    // Sets the stage size in pixels (the window's inner size).
    void resize(const QSize& pixels);
    QSize size() const { return m_size; }
    QPointF pointerPosition() const { return m_pointer; }

    // Scale values: ratio 1 and sizes 0 until the first updateScale().
    void setZoomSource(std::function<QString()> zoomSetting);
    void updateScale();
    // Hears the new values at every updateScale(), so that they are published before
    // "resizeScreen" goes out.
    void setScaleListener(std::function<void(const ScaleValues&)> listener);
    const ScaleValues& scaleValues() const { return m_scale; }
    qreal ratio() const { return m_scale.ratio; }

    // Starting stops a previous run first; stopped, "resize" events are not debounced.
    void startResizeHandling();
    void stopResizeHandling();
    bool isResizeHandling() const { return m_resizeHandling; }

    void startFrameLoop();
    void stopFrameLoop();
    bool isFrameLoopRunning() const { return m_frameListener != 0; }
    // 0 stops the frames (and with them "loop" and the tweens); see FrameClock.
    void setFrameRate(int framesPerSecond);
    // The operating system's life-cycle rules for this window: on phones and tablets frames
    // stop while the application is inactive and the window refuses to close.
    void applyLifecyclePolicy(bool mobile = OsInfo::isMobile());
    int frameRate() const;

    // Paints the window now instead of at the next frame.
    void redrawNow();

    EventDispatcher& events() { return m_events; }
    void addEventListener(const QString& type, const void* key, EventDispatcher::Handler fn)
    {
        m_events.addEventListener(type, key, std::move(fn));
    }
    void removeEventListener(const QString& type, const void* key)
    {
        m_events.removeEventListener(type, key);
    }
    void removeAllListeners(const void* key) { m_events.removeAllListeners(key); }
    bool dispatchEvent(const QString& type, const QVariantMap& params = {})
    {
        return m_events.dispatchEvent(type, params);
    }
    bool hasEventListener(const QString& type) const { return m_events.hasEventListener(type); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class StageScene;
    void applySize(const QSize& pixels);
    void pointerEvent(const QString& type, const QPointF& scenePos);
    void onFrame();

    QString m_osClass;
    std::unique_ptr<QGraphicsScene> m_scene;
    std::unique_ptr<QGraphicsView> m_view;
    DisplayObject* m_root = nullptr;
    QList<DisplayObject*> m_layers;
    EventDispatcher m_events;
    QSize m_size;
    QPointF m_pointer;
    ScaleValues m_scale;
    std::function<QString()> m_zoomSource;
    std::function<void(const ScaleValues&)> m_scaleListener;
    bool m_resizeHandling = false;
    quint64 m_debounce = 0;
    quint64 m_frameListener = 0;
    qint64 m_lastLoop = 0;
};

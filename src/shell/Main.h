#pragma once

#include "platform/OsInfo.h"
#include "shell/ScreenLangs.h"
#include "shell/ShellScreen.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QVariantMap>

#include <memory>

class DisplayObject;
class MovieMonitor;
class Preload;
class PreventTouchOverlay;
class ScreenLangs;

class SQLite;
class Stage;
class KeyboardNormal;

// The entry object of the register: fills GlobalStore, classifies the system, waits for the
// stage's full width, computes the scale, chooses the language (the language screen at a first
// start), shows the loading overlay, initialises the services in order and repairs the
// database, then hosts one top-level screen at a time, replacing it on "changeScreen".
class Main : public QObject
{
    Q_OBJECT
public:
    enum class State { Constructed, Started, Languages, Initialising, Hosting, Stopped };

    struct Options
    {
        QString osClass = OsInfo::osClass();
        bool mobile = OsInfo::isMobile();
        // The window's size; on phones and tablets the stage grows to the screen's.
        QSize stageSize{960, 720};
        bool showWindow = true;
    };

    static inline bool _app_debug = false;
    static constexpr int kStageWidthFrames = 60;
    static inline const QString SQL_INITIALIZE_ERROR = QStringLiteral("SQL initialize error!");

    Main();
    explicit Main(const Options& options);
    ~Main() override;

    // Switches the top-level screen (a ScreenRequest); the handler of "changeScreen" too.
    void loadScreen(const QVariantMap& request);

    State state() const { return m_state; }
    Stage* stage() const { return m_stage.get(); }
    Preload* preload() const { return m_preload; }
    PreventTouchOverlay* preventTouch() const { return m_preventTouch; }
    ScreenLangs* langs() const { return m_langs.data(); }
    KeyboardNormal* keyboard() const { return m_keyboard; }
    ShellScreen* currentScreen() const { return m_screen; }

Q_SIGNALS:
    // After each screen switch, with the new screen current.
    void screenLoaded(ShellScreen* screen);

private:
    void checkStageWidth();
    void start();
    void afterLanguage();
    void setUpKeyboards();
    void computeScale();
    void switchScreen();

    Options m_options;
    std::unique_ptr<Stage> m_stage;
    Preload* m_preload = nullptr;
    PreventTouchOverlay* m_preventTouch = nullptr;
    QPointer<ScreenLangs> m_langs;
    KeyboardNormal* m_keyboard = nullptr;
    QPointer<ShellScreen> m_screen;
    MovieMonitor* m_monitor = nullptr;
    std::shared_ptr<SQLite> m_repairDb;
    QVariantMap m_request;
    State m_state = State::Constructed;
    quint64 m_widthCheck = 0;
    int m_frames = 0;
    int m_targetWidth = 0;
};

#pragma once

#include "platform/OsInfo.h"

#include <QUrl>

#include <functional>

class QWidget;

// Services of the application runtime that screens ask for.
class AppServices
{
public:
    // Asks the system not to blank the screen or sleep while the register runs. On Linux
    // desktops this is the session's screen-saver inhibition (it lasts while the application
    // runs); where no session bus answers, nothing happens.
    static void keepAwake(const QString& reason);
    // Opens a link in the system browser (or the store, for a store link); false if none
    // could take it.
    static bool openUrl(const QUrl& url);
    // Hides or shows the mouse pointer over the whole application.
    static void setPointerHidden(bool hidden);
    static bool isPointerHidden();
    // On phones and tablets the application keeps running when sent away: `activeChanged`
    // hears each change (the stage stops its frames while inactive) and the window refuses
    // to be closed. On desktop systems quitting works and nothing is called.
    static void applyLifecyclePolicy(QWidget* window,
                                     std::function<void(bool active)> activeChanged,
                                     bool mobile = OsInfo::isMobile());
};

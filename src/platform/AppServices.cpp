/*
 * Wraps a few desktop and mobile services that Qt or the session bus provides, as static calls
 * without a shared object. The pointer's state sits in one flag for the whole process, so hiding
 * and showing work as a switch however often they are called. The lifecycle policy ties its signal
 * connection and its event filter to the window, and both go when the window does.
 */
#include "platform/AppServices.h"

#include <QCloseEvent>
#include <QCoreApplication>
#if defined(Q_OS_LINUX)
#include <QDBusConnection>
#include <QDBusMessage>
#endif
#include <QDesktopServices>
#include <QGuiApplication>
#include <QWidget>

namespace {

bool g_pointerHidden = false;

// Keeps a mobile window open when the system asks it to close.
class CloseRefusal : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            // Ignoring the event refuses the close; returning true keeps it from the window's own
            // handler, which could accept it again.
            event->ignore();
            return true;
        }
        return false;
    }
};

} // namespace

void AppServices::keepAwake(const QString& reason)
{
#if defined(Q_OS_LINUX)
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"),
        QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Inhibit"));
    call << QCoreApplication::applicationName() << reason;
    // Not waited for: the inhibition belongs to this connection and ends with the process.
    bus.send(call);
#else
    Q_UNUSED(reason);
#endif
}

bool AppServices::openUrl(const QUrl& url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}

void AppServices::setPointerHidden(bool hidden)
{
    // Qt stacks override cursors, so hiding twice would need two restores before the pointer came
    // back.
    if (hidden == g_pointerHidden) {
        return;
    }
    g_pointerHidden = hidden;
    if (hidden) {
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    } else {
        QGuiApplication::restoreOverrideCursor();
    }
}

bool AppServices::isPointerHidden()
{
    return g_pointerHidden;
}

void AppServices::applyLifecyclePolicy(QWidget* window,
                                       std::function<void(bool active)> activeChanged, bool mobile)
{
    if (!window || !mobile) {
        return;
    }
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // An empty std::function throws when called, so without a callback only the close refusal is
    // set up.
    if (app && activeChanged) {
        QObject::connect(app, &QGuiApplication::applicationStateChanged, window,
                         [activeChanged](Qt::ApplicationState state) {
                             activeChanged(state == Qt::ApplicationActive);
                         });
    }
    window->installEventFilter(new CloseRefusal(window));
}

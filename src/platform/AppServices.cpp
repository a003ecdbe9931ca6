#include "platform/AppServices.h"

#include "platform/Stage.h"

#include <QCloseEvent>
#include <QCoreApplication>
#if defined(Q_OS_LINUX)
#include <QDBusConnection>
#include <QDBusMessage>
#endif
#include <QDesktopServices>
#include <QGraphicsView>
#include <QGuiApplication>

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

void AppServices::applyLifecyclePolicy(Stage* stage, bool mobile)
{
    if (!stage || !mobile) {
        return;
    }
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app) {
        QObject::connect(app, &QGuiApplication::applicationStateChanged, stage,
                         [stage](Qt::ApplicationState state) {
                             stage->setFrameRate(
                                 state == Qt::ApplicationActive ? Stage::defaultFrameRate : 0);
                         });
    }
    stage->view()->installEventFilter(new CloseRefusal(stage));
}

/*
 * Exercises the process-wide side of the application: how a stage answers close requests and
 * application state changes under each lifecycle policy, how the pointer is hidden, and how a
 * keep-awake request reaches the session's screen saver. The lifecycle tests emit the
 * application's own signal and then read FrameClock, whose rate is static and so shared by the
 * whole process. The keep-awake test talks to a real private message bus, on which an object in
 * this process plays the service and records what it is asked.
 */
#include "platform/AppServices.h"
#include "support/EventLoop.h"
#include "ui/FrameClock.h"
#include "ui/Stage.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

TEST(AppLifecycle, DesktopQuitsAndKeepsItsFramesWhileInactive)
{
    Stage stage(OsInfo::Linux);
    stage.applyLifecyclePolicy(false);
    stage.view()->show();
    // Nothing turns the event loop between this emit and the checks, so the stage has to react
    // inside the signal call itself.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(FrameClock::frameRate(), Stage::defaultFrameRate);
    EXPECT_TRUE(stage.view()->close());
    EXPECT_FALSE(stage.view()->isVisible());
}

TEST(AppLifecycle, MobileRefusesToCloseAndStopsFramesWhileInactive)
{
    Stage stage(OsInfo::Linux);
    stage.applyLifecyclePolicy(true);
    stage.view()->show();
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(FrameClock::frameRate(), 0);
    // Besides checking the recovery, this leaves the shared frame clock at its default rate when
    // the test ends.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(FrameClock::frameRate(), Stage::defaultFrameRate);
    EXPECT_FALSE(stage.view()->close());
    EXPECT_TRUE(stage.view()->isVisible());
}

TEST(AppLifecycle, PointerHiddenAndShownAgain)
{
    AppServices::setPointerHidden(true);
    // An assertion, because the next line dereferences the cursor.
    ASSERT_TRUE(QGuiApplication::overrideCursor());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    AppServices::setPointerHidden(true); // once is enough to undo
    AppServices::setPointerHidden(false);
    // Qt keeps override cursors on a stack. Null after a single undo shows that the second hide
    // did not push another cursor.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(AppServices::isPointerHidden());
}

namespace {

// Stands in for the desktop's screen saver on a private session bus.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // One "application|reason" entry per call, in order of arrival.
    QStringList calls;
public Q_SLOTS:
    // QtDBus exports the slot under its own name and signature, so both must stay as the D-Bus
    // callers expect them: two strings in, one unsigned number back.
    uint Inhibit(const QString& application, const QString& reason)
    {
        calls << application + QLatin1Char('|') + reason;
        return 7;
    }
};

} // namespace

TEST(AppLifecycle, KeepAwakeInhibitsTheScreenSaverOfTheSession)
{
    QProcess bus;
    // Without forking, the daemon stays the direct child of this process, so the kill at the end
    // reaches it. It prints its address to standard output, where QProcess can read it.
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"),
               QStringLiteral("--print-address=1")});
    if (!bus.waitForStarted(5000)) {
        GTEST_SKIP() << "no dbus-daemon on this machine";
    }
    // Waits for a complete line, as a partial read would give a truncated address.
    ASSERT_TRUE(testloop::runUntil([&] { return bus.canReadLine(); }, 5000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    // Must come before anything in the process opens Qt's shared session connection, which is made
    // once and then reused with whatever address it found.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());

    // The service side gets its own named connection to the same bus, apart from the shared
    // session one.
    QDBusConnection peer = QDBusConnection::connectToBus(address, QStringLiteral("saver"));
    ASSERT_TRUE(peer.isConnected());
    FakeScreenSaver saver;
    ASSERT_TRUE(peer.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    ASSERT_TRUE(peer.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                    QDBusConnection::ExportAllSlots));

    AppServices::keepAwake(QStringLiteral("Till in use"));
    // The slot runs only when this thread processes events, so the test has to spin the loop
    // instead of just checking the list.
    EXPECT_TRUE(testloop::runUntil([&] { return !saver.calls.isEmpty(); }, 5000));
    EXPECT_EQ(saver.calls,
              QStringList({QCoreApplication::applicationName() + QStringLiteral("|Till in use")}));

    QDBusConnection::disconnectFromBus(QStringLiteral("saver"));
    bus.kill();
    bus.waitForFinished(5000);
}

#include "AppServicesTest.moc"

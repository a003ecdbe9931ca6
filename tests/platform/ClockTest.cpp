/*
 * Checks the timers on a fake clock, which fire inside advance(), and on the real clock, which
 * need the event loop. The remaining tests cover how the data directory is chosen: set directly,
 * by argument or from the environment.
 */
#include "platform/Clock.h"
#include "platform/AppPaths.h"
#include "support/EventLoop.h"
#include "support/FakeClockScope.h"
#include "support/TempDataDir.h"

#include <QDir>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>

TEST(FakeClock, FiresTimersInDueOrderAtTheirOwnTime)
{
    FakeClockScope scope;
    QList<qint64> firedAt;
    QStringList order;
    Clock::setTimeout(30, [&] {
        order << "30";
        firedAt << Clock::monotonicMs();
    });
    Clock::setTimeout(10, [&] {
        order << "10";
        firedAt << Clock::monotonicMs();
        // Set while the clock stands at 10, so it is due at 15 and must still fire within the same
        // advance, ahead of the timer for 30.
        Clock::setTimeout(5, [&] {
            order << "15";
            firedAt << Clock::monotonicMs();
        });
    });
    const auto cancelled = Clock::setTimeout(20, [&] { order << "20"; });
    Clock::clearTimer(cancelled);
    const QDateTime start = Clock::now();
    scope.advance(100);
    EXPECT_EQ(order, QStringList({"10", "15", "30"}));
    EXPECT_EQ(firedAt, QList<qint64>({10, 15, 30}));
    EXPECT_EQ(start.msecsTo(Clock::now()), 100);
}

TEST(FakeClock, IntervalRepeatsUntilClearedOrContextGone)
{
    FakeClockScope scope;
    int ticks = 0;
    // Declared before the interval is set, because the callback captures it by reference and
    // clears its own timer on the third tick.
    Clock::TimerId id = 0;
    id = Clock::setInterval(10, [&] {
        if (++ticks == 3) {
            Clock::clearTimer(id);
        }
    });
    scope.advance(100);
    EXPECT_EQ(ticks, 3);

    int ctxTicks = 0;
    auto ctx = std::make_unique<QObject>();
    Clock::setInterval(
        10, [&] { ++ctxTicks; }, ctx.get());
    // 25 ms covers the ticks at 10 and 20. The context goes before 30, so the count stays at 2.
    scope.advance(25);
    ctx.reset();
    scope.advance(100);
    EXPECT_EQ(ctxTicks, 2);
}

TEST(FakeClock, ATimeoutGoesWithItsContext)
{
    FakeClockScope scope;
    bool fired = false;
    auto ctx = std::make_unique<QObject>();
    Clock::setTimeout(
        60000, [&] { fired = true; }, ctx.get());
    Clock::setTimeout(
        10, [] {}, ctx.get());
    Clock::setTimeout(60000, [] {});
    scope.advance(20);
    // The 10 ms timer has fired. One long timer with the context and one without are left, and
    // only the first may go with it.
    EXPECT_EQ(scope.clock().pendingTimers(), 2);
    ctx.reset();
    EXPECT_EQ(scope.clock().pendingTimers(), 1);
    // Moves past the due time at 60000, where the cancelled timer would have fired.
    scope.advance(60000);
    EXPECT_FALSE(fired);
    EXPECT_EQ(scope.clock().pendingTimers(), 0);
}

TEST(RealClock, TimeoutAndPostRunOnTheEventLoop)
{
    bool fired = false, posted = false;
    Clock::setTimeout(5, [&] { fired = true; });
    Clock::post([&] { posted = true; });
    EXPECT_FALSE(posted); // never within the call
    EXPECT_TRUE(testloop::runUntil([&] { return fired && posted; }, 2000));
}

TEST(AppPaths, TestsGetTheirOwnDataDirectory)
{
    QString first;
    {
        TempDataDir dir;
        first = AppPaths::dataDir();
        EXPECT_EQ(first, dir.path());
        EXPECT_EQ(AppPaths::filePath("data.db"), QDir(dir.path()).filePath("data.db"));
    }
    TempDataDir other;
    EXPECT_NE(AppPaths::dataDir(), first);
    // The argument replaces the directory set by TempDataDir, and the missing "sub" directory is
    // created.
    AppPaths::initFromArguments({"app", "--data-dir", other.file("sub")});
    EXPECT_EQ(AppPaths::dataDir(), other.file("sub"));
    EXPECT_TRUE(QDir(other.file("sub")).exists());
}

TEST(AppPaths, TheEnvironmentChoosesTheDirectoryUnlessOneIsGiven)
{
    TempDataDir given;
    const QString fromEnvironment = given.file("from-env");
    // An empty path clears the directory set before; otherwise the environment would not be
    // consulted.
    AppPaths::setDataDir(QString());
    qputenv(AppPaths::kEnvVar, fromEnvironment.toUtf8());
    EXPECT_EQ(AppPaths::dataDir(), fromEnvironment);
    EXPECT_TRUE(QDir(fromEnvironment).exists());
    AppPaths::setDataDir(given.path());
    EXPECT_EQ(AppPaths::dataDir(), given.path());
    // Removed again because the variable would outlive this test and affect others in the process.
    qunsetenv(AppPaths::kEnvVar);
}

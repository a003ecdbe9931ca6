/*
 * Checks how the lifecycle policy treats closing and frame rate on desktop and mobile, and how the
 * pointer is hidden. State changes are simulated by emitting the application's signal by hand.
 */
#include "platform/AppServices.h"
#include "platform/FrameClock.h"
#include "platform/Stage.h"

#include <QGraphicsView>
#include <QGuiApplication>

#include <gtest/gtest.h>

TEST(AppLifecycle, DesktopQuitsAndKeepsItsFramesWhileInactive)
{
    Stage stage(OsInfo::Linux);
    AppServices::applyLifecyclePolicy(&stage, false);
    stage.view()->show();
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(FrameClock::frameRate(), Stage::defaultFrameRate);
    EXPECT_TRUE(stage.view()->close());
    EXPECT_FALSE(stage.view()->isVisible());
}

TEST(AppLifecycle, MobileRefusesToCloseAndStopsFramesWhileInactive)
{
    Stage stage(OsInfo::Linux);
    // Both lifecycle tests build the stage for Linux, so only this flag makes the difference.
    AppServices::applyLifecyclePolicy(&stage, true);
    stage.view()->show();
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(FrameClock::frameRate(), 0);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(FrameClock::frameRate(), Stage::defaultFrameRate);
    // close() returns false when the window refuses the close event.
    EXPECT_FALSE(stage.view()->close());
    EXPECT_TRUE(stage.view()->isVisible());
}

TEST(AppLifecycle, PointerHiddenAndShownAgain)
{
    AppServices::setPointerHidden(true);
    ASSERT_TRUE(QGuiApplication::overrideCursor());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    // Qt keeps override cursors on a stack. A second push would leave a blank cursor behind after
    // the single undo below.
    AppServices::setPointerHidden(true); // once is enough to undo
    AppServices::setPointerHidden(false);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(AppServices::isPointerHidden());
}

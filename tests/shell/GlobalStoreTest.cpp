/*
 * Checks the application-wide key and value store: plain values, weakly held objects, and the
 * scale figures a Stage publishes when it is resized. The store is static and keeps its contents
 * between tests, so tests that change the scale or the stage put them back at the end.
 */
#include "shell/GlobalStore.h"

#include "support/FakeClockScope.h"
#include "ui/Stage.h"

#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

TEST(GlobalStore, KeysNeverWrittenReadAsNothingAndValuesRoundTrip)
{
    EXPECT_FALSE(GlobalStore::has(QStringLiteral("NEVER_WRITTEN")));
    EXPECT_FALSE(GlobalStore::get(QStringLiteral("NEVER_WRITTEN")).isValid());

    const QVariantMap employee{{"id", 7}, {"name", "Ana"}};
    GlobalStore::set(GlobalStore::LOCAL_USER_DATA, employee);
    EXPECT_EQ(GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap(), employee);
    // Logging out stores nothing, which is not an empty record.
    GlobalStore::set(GlobalStore::LOCAL_USER_DATA, QVariant());
    EXPECT_FALSE(GlobalStore::has(GlobalStore::LOCAL_USER_DATA));
    // This QVariant is valid but holds a null pointer, so has() must look further than isValid().
    GlobalStore::set(GlobalStore::LOCAL_USER_DATA, QVariant::fromValue(nullptr));
    EXPECT_FALSE(GlobalStore::has(GlobalStore::LOCAL_USER_DATA));

    GlobalStore::set(GlobalStore::LANG, QStringLiteral("pl"));
    EXPECT_EQ(GlobalStore::text(GlobalStore::LANG), QStringLiteral("pl"));
    GlobalStore::set(GlobalStore::SLIDER_USE_BITMAP, true);
    EXPECT_TRUE(GlobalStore::flag(GlobalStore::SLIDER_USE_BITMAP));
}

TEST(GlobalStore, RatioIsOneUntilComputedAndObjectsAreHeldWeakly)
{
    // Clears what an earlier test may have left, so that the fallback of 1 is what gets read.
    GlobalStore::set(GlobalStore::RESCALE_RATIO, QVariant());
    EXPECT_DOUBLE_EQ(GlobalStore::rescaleRatio(), 1);
    GlobalStore::set(GlobalStore::RESCALE_RATIO, 1.8);
    EXPECT_DOUBLE_EQ(GlobalStore::rescaleRatio(), 1.8);
    GlobalStore::set(GlobalStore::RESCALE_RATIO, 1);

    auto screen = std::make_unique<QObject>();
    GlobalStore::setObject(GlobalStore::SCREEN_CURRENT, screen.get());
    EXPECT_EQ(GlobalStore::object(GlobalStore::SCREEN_CURRENT), screen.get());
    EXPECT_EQ(GlobalStore::get(GlobalStore::SCREEN_CURRENT).value<QObject*>(), screen.get());
    // Nobody clears the key here. The deleted object must drop out by itself, or readers would get
    // a dangling pointer.
    screen.reset();
    EXPECT_FALSE(GlobalStore::has(GlobalStore::SCREEN_CURRENT));
    EXPECT_EQ(GlobalStore::object(GlobalStore::SCREEN_CURRENT), nullptr);
}

TEST(GlobalStore, ScaleValuesAreCurrentWhenResizeScreenArrives)
{
    FakeClockScope clock;
    Stage stage(OsInfo::Linux);
    GlobalStore::publishStage(&stage);
    EXPECT_EQ(GlobalStore::object(GlobalStore::STAGE), &stage);
    stage.startResizeHandling();
    QList<double> seen;
    // The values are read inside the event, which shows they were published before listeners ran.
    stage.addEventListener(Stage::RESIZE_SCREEN, &seen, [&seen](const CustomEvent&) {
        seen << GlobalStore::rescaleRatio() << GlobalStore::rescaleStageWidth()
             << GlobalStore::rescaleStageHeight() << GlobalStore::stageWidth();
    });
    // Twice the design width on Linux without a zoom setting: 2 x 90 %.
    stage.resize(QSize(1920, 1440));
    clock.advance(Stage::resizeDebounceMs);
    // Four values mean exactly one event.
    ASSERT_EQ(seen.size(), 4);
    // 1920 / 960 x 0.9 = 1.8; the rescaled size is then 1920 / 1.8 = 1066.67 by 1440 / 1.8 = 800,
    // while stageWidth() stays in real pixels.
    EXPECT_DOUBLE_EQ(seen[0], 1.8);
    EXPECT_NEAR(seen[1], 1066.67, 0.01);
    EXPECT_NEAR(seen[2], 800, 0.01);
    EXPECT_DOUBLE_EQ(seen[3], 1920);

    stage.stopResizeHandling();
    // The stage is a local, so its entry is removed and the scale goes back to 1 at 960 x 720.
    GlobalStore::set(GlobalStore::STAGE, QVariant());
    GlobalStore::setScale(1, 960, 720);
}

#include "shell/GlobalStore.h"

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
    GlobalStore::set(GlobalStore::LOCAL_USER_DATA, QVariant::fromValue(nullptr));
    EXPECT_FALSE(GlobalStore::has(GlobalStore::LOCAL_USER_DATA));

    GlobalStore::set(GlobalStore::LANG, QStringLiteral("pl"));
    EXPECT_EQ(GlobalStore::text(GlobalStore::LANG), QStringLiteral("pl"));
    GlobalStore::set(GlobalStore::SLIDER_USE_BITMAP, true);
    EXPECT_TRUE(GlobalStore::flag(GlobalStore::SLIDER_USE_BITMAP));
}

TEST(GlobalStore, RatioIsOneUntilComputedAndObjectsAreHeldWeakly)
{
    GlobalStore::set(GlobalStore::RESCALE_RATIO, QVariant());
    EXPECT_DOUBLE_EQ(GlobalStore::rescaleRatio(), 1);
    GlobalStore::set(GlobalStore::RESCALE_RATIO, 1.8);
    EXPECT_DOUBLE_EQ(GlobalStore::rescaleRatio(), 1.8);
    GlobalStore::set(GlobalStore::RESCALE_RATIO, 1);

    auto screen = std::make_unique<QObject>();
    GlobalStore::setObject(GlobalStore::SCREEN_CURRENT, screen.get());
    EXPECT_EQ(GlobalStore::object(GlobalStore::SCREEN_CURRENT), screen.get());
    EXPECT_EQ(GlobalStore::get(GlobalStore::SCREEN_CURRENT).value<QObject*>(), screen.get());
    screen.reset();
    EXPECT_FALSE(GlobalStore::has(GlobalStore::SCREEN_CURRENT));
    EXPECT_EQ(GlobalStore::object(GlobalStore::SCREEN_CURRENT), nullptr);
}

#include "shell/ScrollMotion.h"

#include <gtest/gtest.h>

TEST(ScrollMotion, ToleranceIsTwentyDesignUnitsOnAnyStage)
{
    EXPECT_FALSE(ScrollMotion::passesTolerance(100, 119, 1));
    EXPECT_TRUE(ScrollMotion::passesTolerance(100, 120, 1));
    EXPECT_TRUE(ScrollMotion::passesTolerance(100, 80, 1));
    EXPECT_FALSE(ScrollMotion::passesTolerance(100, 135, 1.8)); // 19.4 units
    EXPECT_TRUE(ScrollMotion::passesTolerance(100, 136, 1.8));
}

TEST(ScrollMotion, FollowsThePointerAndMovesHalfAsFarPastEitherEnd)
{
    ScrollMotion m;
    // 1,000 units of content in a 400-unit viewport: positions 0 ... -600.
    m.press(200, 0, 1000, 400, 0);
    EXPECT_DOUBLE_EQ(m.minPosition(), -600);
    EXPECT_DOUBLE_EQ(m.follow(150, 10), -50);
    EXPECT_DOUBLE_EQ(m.follow(300, 20), 50); // 100 past the top: 50
    EXPECT_TRUE(m.isMoving());
    m.press(200, -600, 1000, 400, 30);
    EXPECT_DOUBLE_EQ(m.follow(100, 40), -650); // 100 past the bottom: 50

    // Content shorter than the viewport: half speed both ways.
    ScrollMotion s;
    s.press(50, 0, 100, 400, 0);
    EXPECT_DOUBLE_EQ(s.overlap(), 0);
    EXPECT_DOUBLE_EQ(s.follow(150, 10), 50);
    EXPECT_DOUBLE_EQ(s.follow(10, 20), -20);
}

TEST(ScrollMotion, VelocityComesFromTheOlderOfTwoSamples)
{
    ScrollMotion m;
    m.press(0, 0, 5000, 400, 1000);
    // Moves within 50 ms of the older sample keep the samples.
    double p = m.follow(-10, 1020);
    p = m.follow(-20, 1040);
    // 100 units in 100 ms since the press sample: 1,000 units per second.
    p = m.follow(-100, 1100);
    EXPECT_DOUBLE_EQ(m.releaseVelocity(p, 1100), -1000);
    // At 1100 the older sample took the newer one's values (still the press) and the newer
    // became -100 at 1100; at 1160 the older one moves on to that.
    p = m.follow(-160, 1160);
    EXPECT_DOUBLE_EQ(m.releaseVelocity(p, 1160), (-160.0 - -100.0) / 0.06);
    // A release with no time since the older sample has no speed.
    ScrollMotion still;
    still.press(0, -30, 5000, 400, 500);
    EXPECT_DOUBLE_EQ(still.releaseVelocity(-30, 500), 0);
}

TEST(ScrollMotion, APressCatchesAMovingListOnly)
{
    ScrollMotion m;
    EXPECT_FALSE(m.press(0, 0, 1000, 400, 0));
    m.follow(-30, 10);
    EXPECT_TRUE(m.press(0, -30, 1000, 400, 20));
    EXPECT_FALSE(m.isMoving());
}

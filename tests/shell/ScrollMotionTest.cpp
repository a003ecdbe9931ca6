#include "shell/ScrollMotion.h"
#include "shell/GlideCurve.h"

#include <gtest/gtest.h>

#include <cmath>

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

TEST(GlideCurve, StartsAtTheReleaseSpeedWithinTheDurationClamps)
{
    struct Case
    {
        double v;
        double seconds;
    };
    for (const Case c : {Case{1000, 5}, Case{-400, 2}, Case{20, 0.25}, Case{-1, 0.25},
                         Case{5000, 10}, Case{-9000, 10}}) {
        const GlideCurve g = GlideCurve::plan(-50000, c.v, -100000, 0);
        EXPECT_DOUBLE_EQ(g.seconds(), c.seconds) << c.v;
        EXPECT_NEAR(g.startSpeed(), c.v, 1e-9) << c.v;
        // Quintic ease-out: half the time covers 31/32 of the distance.
        EXPECT_NEAR(g.valueAt(g.seconds() / 2) - g.from(), (g.to() - g.from()) * 31 / 32, 1e-6);
        EXPECT_DOUBLE_EQ(g.valueAt(g.seconds()), g.to());
        EXPECT_DOUBLE_EQ(g.valueAt(g.seconds() + 3), g.to());
    }
}

TEST(GlideCurve, EndsExactlyAtALimitItWouldPass)
{
    // Thrown towards the bottom from -500 of -600: stops exactly at -600, still at the release
    // speed at the start.
    const GlideCurve down = GlideCurve::plan(-500, -2000, -600, 0);
    EXPECT_DOUBLE_EQ(down.to(), -600);
    EXPECT_NEAR(down.startSpeed(), -2000, 1e-9);
    EXPECT_DOUBLE_EQ(down.seconds(), 0.25);
    for (double t = 0; t < 0.3; t += 0.01) {
        EXPECT_GE(down.valueAt(t), -600.0);
    }
    const GlideCurve up = GlideCurve::plan(-300, 3000, -600, 0);
    EXPECT_DOUBLE_EQ(up.to(), 0);
    EXPECT_DOUBLE_EQ(up.seconds(), 0.5);
    EXPECT_NEAR(up.startSpeed(), 3000, 1e-9);
}

TEST(GlideCurve, SettlesAContentBeyondALimitBackToIt)
{
    // No movement: a content within its limits stays, one beyond comes back, in 0.25 s.
    const GlideCurve rest = GlideCurve::plan(-120, 0, -600, 0);
    EXPECT_DOUBLE_EQ(rest.to(), -120);
    EXPECT_DOUBLE_EQ(rest.seconds(), 0.25);
    const GlideCurve pulled = GlideCurve::plan(50, 0, 0, 0);
    EXPECT_DOUBLE_EQ(pulled.to(), 0);
    EXPECT_DOUBLE_EQ(pulled.seconds(), 0.25);
    // Still pulling outwards at the release, or heading back too slowly: the same snap back.
    EXPECT_DOUBLE_EQ(GlideCurve::plan(50, 800, -600, 0).to(), 0);
    EXPECT_DOUBLE_EQ(GlideCurve::plan(-650, -800, -600, 0).to(), -600);
    const GlideCurve slow = GlideCurve::plan(50, -20, -600, 0);
    EXPECT_DOUBLE_EQ(slow.to(), 0);
    EXPECT_DOUBLE_EQ(slow.seconds(), 0.25);
    // Thrown back in hard from beyond the top: glides on inside, within the other limit.
    const GlideCurve back = GlideCurve::plan(50, -1000, -600, 0);
    EXPECT_DOUBLE_EQ(back.to(), -600);
    EXPECT_LE(back.seconds(), 10);
}

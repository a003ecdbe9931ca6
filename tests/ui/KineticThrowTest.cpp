#include "ui/KineticThrow.h"

#include <gtest/gtest.h>

TEST(KineticThrowCurve, StartsAtTheReleaseSpeedWithinTheDurationClamps)
{
    struct Case
    {
        double v;
        double seconds;
    };
    for (const Case c : {Case{1000, 5}, Case{-400, 2}, Case{20, 0.25}, Case{-1, 0.25},
                         Case{5000, 10}, Case{-9000, 10}}) {
        const ThrowPlan g = KineticThrow::plan(-50000, c.v, -100000, 0);
        EXPECT_DOUBLE_EQ(g.seconds, c.seconds) << c.v;
        EXPECT_NEAR(g.startSpeed(), c.v, 1e-9) << c.v;
        // Quintic ease-out: half the time covers 31/32 of the distance.
        EXPECT_NEAR(g.valueAt(g.seconds / 2) - g.from, (g.to - g.from) * 31 / 32, 1e-6);
        EXPECT_DOUBLE_EQ(g.valueAt(g.seconds), g.to);
        EXPECT_DOUBLE_EQ(g.valueAt(g.seconds + 3), g.to);
    }
}

TEST(KineticThrowCurve, EndsExactlyAtALimitItWouldPass)
{
    // Thrown towards the bottom from -500 of -600: stops exactly at -600, still at the release
    // speed at the start.
    const ThrowPlan down = KineticThrow::plan(-500, -2000, -600, 0);
    EXPECT_DOUBLE_EQ(down.to, -600);
    EXPECT_NEAR(down.startSpeed(), -2000, 1e-9);
    EXPECT_DOUBLE_EQ(down.seconds, 0.25);
    for (double t = 0; t < 0.3; t += 0.01) {
        EXPECT_GE(down.valueAt(t), -600.0);
    }
    const ThrowPlan up = KineticThrow::plan(-300, 3000, -600, 0);
    EXPECT_DOUBLE_EQ(up.to, 0);
    EXPECT_DOUBLE_EQ(up.seconds, 0.5);
    EXPECT_NEAR(up.startSpeed(), 3000, 1e-9);
}

TEST(KineticThrowCurve, SettlesAContentBeyondALimitBackToIt)
{
    // No movement: a content within its limits stays, one beyond comes back, in 0.25 s.
    const ThrowPlan rest = KineticThrow::plan(-120, 0, -600, 0);
    EXPECT_DOUBLE_EQ(rest.to, -120);
    EXPECT_DOUBLE_EQ(rest.seconds, 0.25);
    const ThrowPlan pulled = KineticThrow::plan(50, 0, 0, 0);
    EXPECT_DOUBLE_EQ(pulled.to, 0);
    EXPECT_DOUBLE_EQ(pulled.seconds, 0.25);
    // Still pulling outwards at the release, or heading back too slowly: the same snap back.
    EXPECT_DOUBLE_EQ(KineticThrow::plan(50, 800, -600, 0).to, 0);
    EXPECT_DOUBLE_EQ(KineticThrow::plan(-650, -800, -600, 0).to, -600);
    const ThrowPlan slow = KineticThrow::plan(50, -20, -600, 0);
    EXPECT_DOUBLE_EQ(slow.to, 0);
    EXPECT_DOUBLE_EQ(slow.seconds, 0.25);
    // Thrown back in hard from beyond the top: glides on inside, within the other limit.
    const ThrowPlan back = KineticThrow::plan(50, -1000, -600, 0);
    EXPECT_DOUBLE_EQ(back.to, -600);
    EXPECT_LE(back.seconds, 10);
}

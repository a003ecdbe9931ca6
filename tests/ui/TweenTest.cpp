/*
 * Drives tweens, delayed calls, sequences and throws through fake time and compares values at
 * chosen milliseconds. A tween steps its target on frames but ends at its own exact time, which
 * need not fall on a frame. Running tweens and frame listeners are counted globally, so the
 * fixture checks after each of its tests that both counts are back to zero. KineticThrow first
 * plans an end point and duration from position and speed, then glides there; the plan is tested
 * alone and through a moving object.
 */
#include "ui/Tween.h"
#include "support/FakeClockScope.h"
#include "ui/DisplayObject.h"
#include "ui/FrameClock.h"
#include "ui/KineticThrow.h"
#include "ui/TweenSequence.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class Tweens : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Runs after the test body's locals are gone but before the clock is destroyed. A tween
        // still registered for a dead target would therefore be noticed here.
        EXPECT_EQ(Tween::activeCount(), 0);
        EXPECT_EQ(FrameClock::listenerCount(), 0);
    }
    FakeClockScope clock;
};

} // namespace

TEST_F(Tweens, FadeFollowsTheQuinticEaseOutAndEndsExactlyOnTime)
{
    DisplayObject obj;
    obj.setAlpha(0);
    qint64 doneAt = -1;
    Tween::fadeTo(&obj, 0.5, 1.0, QEasingCurve::OutQuint, [&] { doneAt = Clock::monotonicMs(); });
    clock.advance(250); // a frame falls on 250 ms at 60 fps
    // The quintic ease-out is 1 - (1 - t)^5; halfway through it is already at 0.96875.
    EXPECT_NEAR(obj.alpha(), 1 - std::pow(0.5, 5), 1e-9);
    clock.advance(249);
    // At 499 ms the value must still be short of its end, so that the last step and the completion
    // arrive together at 500.
    EXPECT_LT(obj.alpha(), 1.0);
    EXPECT_EQ(doneAt, -1);
    clock.advance(1);
    EXPECT_EQ(obj.alpha(), 1.0);
    EXPECT_EQ(doneAt, 500);
}

TEST_F(Tweens, MoveAndScaleReachTheirEndValues)
{
    DisplayObject obj;
    obj.setPos(10, 20);
    TweenVars vars;
    vars.x = 110;
    vars.y = -30;
    vars.scale = 2;
    bool done = false;
    Tween::to(&obj, 0.3, vars, QEasingCurve::Linear, [&] { done = true; });
    clock.advance(150);
    // Halfway through a linear move: 10 + 100 / 2 = 60 for x, and 20 - 50 / 2 = -5 for y.
    EXPECT_NEAR(obj.x(), 60, 1e-9);
    EXPECT_NEAR(obj.y(), -5, 1e-9);
    clock.advance(150);
    EXPECT_TRUE(done);
    EXPECT_EQ(obj.pos(), QPointF(110, -30));
    EXPECT_EQ(obj.scale(), 2);
}

TEST_F(Tweens, AFrameJustBeforeTheEndStillLeavesTheExactEndPosition)
{
    // The scene ignores a move to a point within a hair of where an item stands; a frame that
    // falls a few milliseconds before the end of a quintic ease lands within that hair, and the
    // end must still be exact (callers compare against it).
    DisplayObject obj;
    // The empty listener gets frames running from time 0. Without it they could begin with the
    // tween at 2 ms, and none would be due at 500.
    const FrameClock::ListenerId frames = FrameClock::addFrameListener([] {});
    clock.advance(2); // frames fall at 500 ms, 2 ms before the tween's end
    obj.setPos(-90, 0.5);
    TweenVars vars;
    vars.x = -102;
    vars.y = 0;
    Tween::to(&obj, 0.5, vars, QEasingCurve::OutQuint);
    clock.advance(498);
    // The tween is at 0.498 / 0.5 = 0.996, where 0.004^5 of the 12 units is left, about 1e-11.
    // That passes this tolerance but not the exact comparison below.
    EXPECT_NEAR(obj.x(), -102, 1e-9); // the frame within a hair of the end
    clock.advance(2);
    // Has to be removed by hand, or the fixture's listener count fails.
    FrameClock::removeFrameListener(frames);
    EXPECT_EQ(obj.x(), -102.0);
    EXPECT_EQ(obj.y(), 0.0);
}

TEST_F(Tweens, ANewTweenOfAPropertyReplacesTheRunningOneAndKillStopsWhereItIs)
{
    DisplayObject obj;
    bool firstDone = false;
    bool secondDone = false;
    Tween::fadeTo(&obj, 0.5, 0.0, QEasingCurve::Linear, [&] { firstDone = true; });
    auto move = Tween::moveTo(&obj, 1.0, QPointF(100, 0), QEasingCurve::Linear);
    clock.advance(100);
    Tween::fadeTo(&obj, 0.5, 1.0, QEasingCurve::Linear, [&] { secondDone = true; });
    clock.advance(400);
    // At 500 ms the first fade would just have finished, had it not been replaced at 100. The
    // second one runs from 100 to 600, so it is not done either.
    EXPECT_FALSE(firstDone);
    EXPECT_FALSE(secondDone);
    EXPECT_TRUE(move->isActive()); // other properties keep their tween
    move->kill();
    // Read after the kill, so a jump to the end value or a later step would both show.
    const qreal x = obj.x();
    clock.advance(100);
    EXPECT_TRUE(secondDone);
    EXPECT_EQ(obj.alpha(), 1.0);
    EXPECT_EQ(obj.x(), x);
    EXPECT_FALSE(move->isActive());
}

TEST_F(Tweens, KillTweensOfAndADestroyedTargetEndWithoutCompletion)
{
    auto obj = std::make_unique<DisplayObject>();
    bool done = false;
    Tween::fadeTo(obj.get(), 0.5, 0.0, QEasingCurve::OutQuint, [&] { done = true; });
    // The third argument ties the call to the object, so that killTweensOf() cancels it along with
    // the fade.
    Tween::delayedCall(
        0.2, [&] { done = true; }, obj.get());
    EXPECT_TRUE(Tween::isTweening(obj.get()));
    Tween::killTweensOf(obj.get());
    EXPECT_FALSE(Tween::isTweening(obj.get()));
    Tween::moveTo(obj.get(), 0.5, QPointF(5, 5), QEasingCurve::OutQuint, [&] { done = true; });
    clock.advance(100);
    // Destroyed 100 ms into a 500 ms move. The tween has to let go of its target, and its
    // completion must not run later.
    obj.reset();
    clock.advance(1000);
    EXPECT_FALSE(done);
}

TEST_F(Tweens, DelayedCallsComeAtTheirTimeAndNeverWithinTheCall)
{
    QList<qint64> calls;
    Tween::delayedCall(0, [&] { calls << Clock::monotonicMs(); });
    // Even a delay of 0 waits for the clock to be advanced, so a caller can finish its own work
    // before the callback runs.
    EXPECT_TRUE(calls.isEmpty());
    Tween::delayedCall(0.5, [&] { calls << Clock::monotonicMs(); });
    auto cancelled = Tween::delayedCall(0.3, [&] { calls << -1; });
    cancelled->kill();
    clock.advance(1000);
    EXPECT_EQ(calls, QList<qint64>({0, 500}));
}

TEST_F(Tweens, ASequenceRunsItsStepsEachFromWhereThePreviousEnded)
{
    // The error shake of an input: six linear moves around x0, ending at x0.
    DisplayObject input;
    const qreal x0 = 200;
    // The targets are absolute, so the first step goes from 230 to 188 and the shake still ends at
    // 200.
    input.setX(x0 + 30); // elsewhere when the shake begins
    auto seq = TweenSequence::create();
    const QList<std::pair<qreal, qreal>> moves = {{-12, 0.05}, {12, 0.1},  {-12, 0.1},
                                                  {12, 0.1},   {-12, 0.1}, {0, 0.05}};
    for (const auto& [dx, seconds] : moves) {
        TweenVars v;
        v.x = x0 + dx;
        seq->to(&input, seconds, v);
    }
    QStringList log;
    // The six moves take 0.05 + 4 * 0.1 + 0.05 = 0.5 s, which puts this call at 500. The delay
    // after it moves the completion to 600.
    seq->call([&] { log << QStringLiteral("call@%1").arg(Clock::monotonicMs()); });
    seq->delay(0.1);
    seq->start([&] { log << QStringLiteral("done@%1").arg(Clock::monotonicMs()); });
    clock.advance(50);
    EXPECT_EQ(input.x(), x0 - 12);
    clock.advance(100);
    EXPECT_EQ(input.x(), x0 + 12);
    clock.advance(350);
    EXPECT_EQ(input.x(), x0);
    EXPECT_EQ(log, QStringList({"call@500"}));
    clock.advance(100);
    EXPECT_EQ(log, QStringList({"call@500", "done@600"}));
    EXPECT_FALSE(seq->isActive());

    // Killed in the middle, nothing further runs.
    auto again = TweenSequence::create();
    TweenVars far;
    far.x = 1000;
    again->to(&input, 0.2, far).call([&] { log << QStringLiteral("late"); });
    again->start();
    clock.advance(100);
    again->kill();
    const qreal stoppedAt = input.x();
    clock.advance(500);
    EXPECT_EQ(input.x(), stoppedAt);
    // Still the two entries of the first sequence: the killed move never hands over to the call
    // behind it.
    EXPECT_EQ(log.size(), 2);
}

TEST_F(Tweens, ValueTweenHandsEveryStepToItsCallback)
{
    QList<qreal> seen;
    Tween::value(0, 100, 0.1, QEasingCurve::Linear, [&](qreal v) { seen << v; });
    clock.advance(200);
    ASSERT_FALSE(seen.isEmpty());
    // The last step delivers the end value itself, not the value of the last frame before it.
    EXPECT_EQ(seen.last(), 100);
    // Equal neighbours are allowed; only a step backwards fails.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST(KineticThrowPlan, DurationDistanceAndLimits)
{
    struct Case
    {
        const char* what;
        qreal pos, velocity, min, max;
        qreal to, seconds;
    };
    // Example: at speed 400 the glide takes 400 / 200 = 2 s and covers 400 * 2 / 5 = 160. If a
    // limit is nearer, the end is clamped and the time becomes 5 * distance / speed: 100 units at
    // 1000 take 0.5 s. Times below 0.25 s are raised, so 10 units at 2000, which would need 0.025
    // s, take 0.25.
    const QList<Case> cases = {
        // Resistance 200: |v| / 200 seconds, v * T / 5 far.
        {"inside, no speed: stays, 0.25 s", -100, 0, -1000, 0, -100, 0.25},
        {"beyond the top, no speed: back to 0", 50, 0, -1000, 0, 0, 0.25},
        {"beyond the bottom: back to the bottom", -1100, 0, -1000, 0, -1000, 0.25},
        {"beyond the top, heading back too slowly: back in 0.25 s", 50, -20, -1000, 0, 0, 0.25},
        {"slow throw: 0.25 s at least", -500, 20, -1000, 0, -500 + 20 * 0.25 / 5, 0.25},
        {"medium throw", -500, -400, -1000, 0, -500 - 400 * 2.0 / 5, 2.0},
        {"very fast throw: 10 s at most, stops at the limit", 0, -100000, -1e9, 0,
         -100000 * 10.0 / 5, 10},
        {"towards the bottom past it: ends exactly there", -900, -1000, -1000, 0, -1000,
         5 * 100.0 / 1000},
        {"towards the top past it: ends exactly there", -10, 2000, -1000, 0, 0, 0.25},
        {"short content beyond its top, thrown back: at the release speed", 40, -300, 0, 0, 0,
         5 * 40.0 / 300},
        {"short content thrown away from its limit: back in 0.25 s", 40, 300, 0, 0, 0, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ThrowPlan p = KineticThrow::plan(c.pos, c.velocity, c.min, c.max);
        EXPECT_DOUBLE_EQ(p.from, c.pos);
        EXPECT_NEAR(p.to, c.to, 1e-9);
        EXPECT_NEAR(p.seconds, c.seconds, 1e-9);
    }
    // Where the glide is not held by the clamp, it starts at the release speed.
    for (const qreal v : {-400.0, -1000.0, 900.0}) {
        const ThrowPlan p = KineticThrow::plan(-500, v, -1000, 0);
        const QEasingCurve ease(QEasingCurve::OutQuint);
        const qreal dt = 1e-5;
        // Measures the speed over the first 10 microseconds. OutQuint starts with slope 5, so the
        // initial speed is 5 * distance / time, which is where the 5 in the plan comes from.
        const qreal speed = (p.to - p.from) * ease.valueForProgress(dt / p.seconds) / dt;
        // At the 0.25 s minimum the time no longer follows from the speed, so the comparison is
        // only valid above it.
        EXPECT_GT(p.seconds, 0.25);
        EXPECT_NEAR(speed, v, std::abs(v) * 1e-3) << v;
    }
}

TEST_F(Tweens, AThrowGlidesTheTargetToItsPlannedEnd)
{
    DisplayObject content;
    content.setY(-900);
    int steps = 0;
    qint64 doneAt = -1;
    auto glide = KineticThrow::throwY(
        &content, -1000, -1000, 0, [&](qreal) { ++steps; }, [&] { doneAt = Clock::monotonicMs(); });
    ASSERT_TRUE(glide);
    clock.advance(100);
    EXPECT_LT(content.y(), -900);
    EXPECT_GE(content.y(), -1000);
    clock.advance(400);
    EXPECT_EQ(content.y(), -1000);
    // 100 units are left at speed 1000, so the plan gives 5 * 100 / 1000 = 0.5 s.
    EXPECT_EQ(doneAt, 500);
    // About 30 frames fall within 500 ms at 60 per second; a few may be missing at the ends.
    EXPECT_GE(steps, 25);
    // A press stops a glide where it is.
    content.setY(-500);
    // Planned to take 5 * 500 / 800 = 3.125 s, so the kill at 200 ms comes long before the end.
    auto second = KineticThrow::throwY(&content, 800, -1000, 0);
    clock.advance(200);
    second->kill();
    const qreal at = content.y();
    clock.advance(2000);
    EXPECT_EQ(content.y(), at);
}

TEST(FrameClockSwap, FramesFollowANewFakeClockEvenWithListenersLeftOver)
{
    DisplayObject obj;
    auto first = std::make_unique<FakeClockScope>();
    Tween::fadeTo(&obj, 10.0, 0.0, QEasingCurve::Linear); // outlives its clock
    first->advance(100);
    // The first clock goes before the second is made, while the fade still has almost all of its
    // 10 s to run.
    first.reset();
    FakeClockScope second;
    obj.setOpacity(1);
    Tween::moveTo(&obj, 0.5, QPointF(100, 0), QEasingCurve::Linear);
    second.advance(250);
    // The leftover fade must not tie the frames to the old clock, or this move would stand still.
    EXPECT_NEAR(obj.x(), 50, 1e-9); // stepped by frames of the new clock
    second.advance(250);
    EXPECT_EQ(obj.x(), 100);
    // No fixture checks for leftovers here, so the long fade is ended by hand to keep it out of
    // later tests.
    Tween::killTweensOf(&obj);
    EXPECT_EQ(Tween::activeCount(), 0);
}

#include "inspection/AnimatedValue.h"
#include "inspection/MicroscopeCamera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
AnimatedValue make (double maxStep, double tolerance, double base, bool angular, double current, double target)
{
    AnimatedValue v;
    v.configure (maxStep, tolerance, base, angular, target);
    v.current = current;
    return v;
}

/** The value after `seconds` of frames at `fps`. */
double after (AnimatedValue v, double fps, double seconds)
{
    const int frames = (int) std::lround (fps * seconds);
    for (int i = 0; i < frames; ++i)
        v.advance (1.0 / fps, false);
    return v.current;
}

TEST (AnimatedValue, OneFrameAt60FpsMovesBaseToThe20thOfTheDistanceUpToMaxStep)
{
    // base 0.9: 0.1216 of the distance per frame.
    auto free = make (10.0, 1e-5, 0.9, false, 40.0, 95.0);
    free.advance (1.0 / 60.0, false);
    EXPECT_NEAR (free.current, 40.0 + 55.0 * std::pow (0.9, 20.0), 1e-9);

    // The elevation's step is capped at 0.07 per 60 Hz frame, and twice that for a frame twice as long.
    auto capped = make (0.07, 1e-5, 0.89, false, 0.0, -1.5);
    capped.advance (1.0 / 60.0, false);
    EXPECT_NEAR (capped.current, -0.07, 1e-12);
    capped.advance (1.0 / 30.0, false);
    EXPECT_NEAR (capped.current, -0.21, 1e-12);

    // A frame after a long pause moves no further than a 0.1 s frame.
    auto paused = make (0.07, 1e-5, 0.89, false, 0.0, -1.5), tenth = paused;
    paused.advance (5.0, false);
    tenth.advance (0.1, false);
    EXPECT_EQ (paused.current, tenth.current);
    EXPECT_FALSE (paused.snapped);
}

TEST (AnimatedValue, SnapToleranceAndAngularWrap)
{
    // A snap jumps and reports one more frame of movement.
    auto snapped = make (0.2, 1e-5, 0.9, false, 0.0, 3.0);
    snapped.advance (1.0 / 60.0, true);
    EXPECT_EQ (snapped.current, 3.0);
    EXPECT_TRUE (snapped.isMoving());
    EXPECT_FALSE (snapped.isMoving());

    // Within the tolerance the value lands exactly on the target and stops.
    auto near = make (0.2, 1e-5, 0.9, false, 1.0 - 0.9e-5, 1.0);
    EXPECT_FALSE (near.isMoving());
    near.advance (1.0 / 60.0, false);
    EXPECT_EQ (near.current, 1.0);
    auto far = make (0.2, 1e-5, 0.9, false, 1.0 - 1.1e-5, 1.0);
    EXPECT_TRUE (far.isMoving());

    // An angle goes the short way round: from 3.0 to -3.0 forwards through pi.
    auto angle = make (120.0, 1e-8, 0.88, true, 3.0, -3.0);
    EXPECT_NEAR (angle.distanceToTarget(), 2.0 * juce::MathConstants<double>::pi - 6.0, 1e-12);
    angle.advance (1.0 / 60.0, false);
    EXPECT_GT (angle.current, 3.0);
    EXPECT_EQ (after (angle, 60.0, 10.0), -3.0); // arrived: the target itself

    // A plain value does not wrap.
    EXPECT_NEAR (make (120.0, 1e-8, 0.88, false, 3.0, -3.0).distanceToTarget(), -6.0, 1e-12);
}

TEST (AnimatedValue, GlidesAlikeAt30And60And120FramesPerSecond)
{
    // Each camera value from its reset state towards a far target, plus a slow one that is still on its way.
    auto values = MicroscopeCamera::initialValues();
    const double targets[] = { 0.1463, 2.5, -1.5, 0.001, 16384.0, 95.0, 1.2 };
    std::vector<AnimatedValue> cases;
    for (size_t i = 0; i < values.size(); ++i)
    {
        values[i].current = values[i].target;
        values[i].target = targets[i];
        cases.push_back (values[i]);
    }
    cases.push_back (make (1000.0, 1e-9, 0.8, false, 0.0, 1.0));

    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE (i);
        for (double seconds : { 0.2, 1.0 })
        {
            const double start = cases[i].current;
            const double moved60 = after (cases[i], 60.0, seconds) - start;
            ASSERT_NE (moved60, 0.0);
            for (double fps : { 30.0, 120.0 })
                EXPECT_NEAR ((after (cases[i], fps, seconds) - start) / moved60, 1.0, 0.01) << fps << " fps, " << seconds << " s";
        }
    }
}
}

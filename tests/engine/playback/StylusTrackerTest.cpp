#include "engine/playback/StylusTracker.h"
#include "tests/support/TestSupport.h"

TEST (StylusTracker, LatencyIsTheTipWidthAtTheSlowestInnermostGroove)
{
    StylusTracker tracker;
    tracker.setSampleRate (176400.0);
    EXPECT_EQ (tracker.getLatency(), 157u);
    tracker.setSampleRate (88200.0);
    EXPECT_EQ (tracker.getLatency(), 78u);
    tracker.setSampleRate (44100.0);
    EXPECT_EQ (tracker.getLatency(), 39u);
}

TEST (StylusTracker, NarrowGrooveIsAPureDelayOfWallsAndRadius)
{
    StylusTracker tracker;
    tracker.setSampleRate (88200.0);
    tracker.setRpm (45.0);
    const int delay = static_cast<int> (tracker.getLatency());

    std::vector<double> outA, outB, outR;
    for (int i = 0; i < 400; ++i)
    {
        const double x = std::sin (i * 0.05) * 1.0e-5;
        double a = x, b = x, r = 0.12 - i * 1.0e-6;
        tracker.process (a, b, r);
        outA.push_back (a);
        outB.push_back (b);
        outR.push_back (r);
    }

    for (int i = delay; i < 400; ++i)
    {
        ASSERT_EQ (outA[(size_t) i], std::sin ((i - delay) * 0.05) * 1.0e-5);
        ASSERT_EQ (outB[(size_t) i], outA[(size_t) i]);
        ASSERT_EQ (outR[(size_t) i], 0.12 - (i - delay) * 1.0e-6);
    }
}

TEST (StylusTracker, RefillPrimesTheRingsWithTheCurrentInput)
{
    StylusTracker tracker;
    tracker.setSampleRate (44100.0);
    tracker.requestRefill();
    double a = -2.0e-5, b = 3.0e-5, r = 0.03;
    tracker.process (a, b, r);
    EXPECT_EQ (a, -2.0e-5);
    EXPECT_EQ (b, 3.0e-5);
    EXPECT_EQ (r, StylusTracker::minRadius); // the radius floor applies before the refill

    tracker.requestRefill();
    double a2 = 1.0, b2 = 2.0, r2 = 0.01;
    tracker.processDelayOnly (a2, b2, r2);
    EXPECT_EQ (r2, 0.01); // no floor on the plain delay
}

TEST (StylusTracker, AWideGrooveWidensTheOlderSamplesTowardsItsCentre)
{
    StylusTracker tracker;
    tracker.setSampleRate (44100.0);
    tracker.setRpm (33.333333333333336);
    const int delay = static_cast<int> (tracker.getLatency());

    constexpr double halfWidth = 5.0e-5;
    constexpr double radius = 0.1;
    constexpr int wideAt = 100;
    const double g = 2.0 * halfWidth * 0.5 * (60.0 / 33.333333333333336 * 44100.0) / (6.283185307179586 * radius);
    const int k = static_cast<int> (std::floor (g));
    ASSERT_GE (k, 3);

    std::vector<double> outA, outB;
    for (int i = 0; i < 300; ++i)
    {
        double a = i == wideAt ? -halfWidth : 0.0;
        double b = i == wideAt ? halfWidth : 0.0;
        double r = radius;
        tracker.process (a, b, r);
        outA.push_back (a);
        outB.push_back (b);
    }

    EXPECT_EQ (outA[(size_t) (wideAt + delay)], -halfWidth);
    for (int j = 1; j <= k; ++j)
    {
        const double expected = -halfWidth * (1.0 - j / g);
        EXPECT_NEAR (outA[(size_t) (wideAt - j + delay)], expected, 1.0e-18) << j;
        EXPECT_NEAR (outB[(size_t) (wideAt - j + delay)], -expected, 1.0e-18) << j;
    }
    EXPECT_EQ (outA[(size_t) (wideAt - k - 1 + delay)], 0.0);
    EXPECT_EQ (outA[(size_t) (wideAt + 1 + delay)], 0.0);
}

TEST (StylusTracker, WideningAtTheSlowestInnermostGrooveStaysInsideTheRing)
{
    // There the widening would span the whole ring; the newest sample must keep its own value.
    StylusTracker tracker;
    tracker.setSampleRate (44100.0);
    tracker.setRpm (10.0);
    const int delay = static_cast<int> (tracker.getLatency());

    std::vector<double> outA;
    for (int i = 0; i < 3 * delay; ++i)
    {
        const bool wide = i % 7 == 0;
        double a = wide ? -1.0e-3 : 1.0e-6 * i;
        double b = wide ? 1.0e-3 : 1.0e-6 * i + 1.0e-4;
        double r = 0.0;
        tracker.process (a, b, r);
        ASSERT_TRUE (std::isfinite (a) && std::isfinite (b));
        ASSERT_LE (a, b);
        outA.push_back (a);
    }
    EXPECT_EQ (outA[(size_t) (7 * 10 + delay)], -1.0e-3);
}

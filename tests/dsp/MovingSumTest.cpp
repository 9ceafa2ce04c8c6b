#include "dsp/MovingSum.h"
#include "dsp/StereoMovingSum.h"
#include "dsp/StereoTriangularAverage.h"
#include "tests/support/TestSupport.h"

#include <deque>
#include <random>

TEST (MovingSum, ExampleSumMeanAndReBase)
{
    MovingSum s;
    s.setLength (4, 0.0);
    for (double x : { 1.0, 2.0, 3.0, 4.0 })
        s.push (x);
    EXPECT_EQ (s.getCarrySum(), 10.0);
    EXPECT_EQ (s.getCycleSum(), 0.0);
    s.push (5.0);
    EXPECT_EQ (s.getSum(), 14.0);
    EXPECT_EQ (s.getMean(), 3.5);

    s.setLength (4, 99.0); // unchanged length: nothing, not even the fill
    EXPECT_EQ (s.getSum(), 14.0);

    s.setLength (2, 0.5);
    EXPECT_EQ (s.getSum(), 1.0);
    EXPECT_EQ (s.getMean(), 0.5);
}

TEST (MovingSum, DoesNotDriftOverMillionsOfPushes)
{
    // Large offsets with small variations make a plain running sum lose precision quickly.
    MovingSum s;
    const std::uint32_t n = 1000;
    s.setLength (n, 0.0);
    std::mt19937 rng (1);
    std::uniform_real_distribution<double> dist (0.0, 1.0);
    std::deque<double> window (n, 0.0);
    double naive = 0.0;

    for (int i = 0; i < 3000000; ++i)
    {
        const auto x = 1.0e6 + dist (rng) * 1.0e-3 * (i % 7 == 0 ? 1e6 : 1.0);
        naive += x - window.front();
        window.pop_front();
        window.push_back (x);
        s.push (x);
    }

    long double exact = 0.0L;
    for (auto v : window)
        exact += v;

    EXPECT_LT (std::abs ((long double) s.getSum() - exact), 1e-6L);
    EXPECT_GT (std::abs ((long double) naive - exact), std::abs ((long double) s.getSum() - exact));
}

TEST (MovingSum, ShrinkingMidCycleStillReBases)
{
    // After a shrink the cycle count may already be past the new length; the sum must still become
    // exact again instead of drifting forever.
    MovingSum s;
    s.setLength (8, 0.0);
    for (int i = 0; i < 6; ++i)
        s.push (100.0 + i);
    s.setLength (4, 0.0);

    std::deque<double> window;
    for (int i = 0; i < 8; ++i)
    {
        const auto x = 0.1 * (i + 1);
        window.push_back (x);
        s.push (x);
    }
    window.erase (window.begin(), window.end() - 4);
    EXPECT_NEAR (s.getSum(), window[0] + window[1] + window[2] + window[3], 1e-12);
}

TEST (MovingSum, AFillMidStreamTakesItsValuesAsThePushesReachThem)
{
    // fill writes nothing at once: the pushes of the next pass must still drop exactly the filled value,
    // also when the length changes before the pass has ended.
    MovingSum s;
    StereoMovingSum stereo;
    s.setLength (10, 0.0);
    stereo.setLength (10, {});
    std::deque<double> window (10, 0.0);

    const auto push = [&] (double x)
    {
        s.push (x);
        stereo.push ({ x, -x });
        window.pop_front();
        window.push_back (x);
    };

    for (int i = 0; i < 13; ++i)
        push (0.25 * i);

    s.fill (3.0);
    stereo.fill ({ 3.0, -3.0 });
    window.assign (10, 3.0);

    for (int i = 0; i < 14; ++i)
    {
        push (1.0 + i);
        double exact = 0.0;
        for (auto v : window)
            exact += v;
        ASSERT_EQ (s.getSum(), exact) << i; // small integers: every sum is exact
        ASSERT_EQ (stereo.getSum(), StereoFrame (exact, -exact)) << i;

        if (i == 3)
        {
            s.fill (2.0);
            stereo.fill ({ 2.0, -2.0 });
            window.assign (10, 2.0);
        }
    }

    // Growing keeps the values (new ones 0): the filled 5s not yet pushed over must be in the ring.
    s.fill (5.0);
    s.push (1.0);
    s.setLength (12, 0.0);
    double pushed = 1.0;
    for (int i = 0; i < 9; ++i)
    {
        s.push (2.0 + i);
        pushed += 2.0 + i;
    }
    EXPECT_EQ (s.getSum(), pushed); // 1, the nine new values and two zeros
}

TEST (StereoMovingSum, LaneByLaneWithRefillOnAnUnchangedLength)
{
    StereoMovingSum s;
    s.setLength (3, { 1.0, 2.0 });
    EXPECT_EQ (s.getSum(), StereoFrame (3.0, 6.0));
    s.push ({ 4.0, 0.0 });
    EXPECT_EQ (s.getSum(), StereoFrame (6.0, 4.0));

    s.setLength (3, { 0.0, 1.0 }); // unchanged length but a non-zero pair still refills
    EXPECT_EQ (s.getSum(), StereoFrame (0.0, 3.0));
    s.setLength (3, { 0.0, 0.0 });
    EXPECT_EQ (s.getSum(), StereoFrame (0.0, 3.0));

    StereoMovingSum other;
    other.setLength (5, {});
    s.matchLength (other);
    EXPECT_EQ (s.getLength(), 5u);
    EXPECT_NEAR (s.getMean().right, 3.0 / 5.0, 1e-15);
}

TEST (StereoTriangularAverage, StageLengthsAndTriangularWindow)
{
    StereoTriangularAverage t;
    t.setLength (10);
    EXPECT_EQ (t.getStage1().getLength(), 6u);
    EXPECT_EQ (t.getStage2().getLength(), 6u);
    t.setLength (11);
    EXPECT_EQ (t.getStage1().getLength(), 6u);
    EXPECT_EQ (t.getStage2().getLength(), 7u);

    // An impulse comes out as a triangle over n + 1 = 12 frames summing to 1.
    t.setLength (11);
    t.reset ({});
    std::vector<double> out;
    for (int i = 0; i < 20; ++i)
        out.push_back (t.push (i == 0 ? StereoFrame { 1.0, 2.0 } : StereoFrame {}).left);
    double sum = 0.0;
    int nonZero = 0;
    for (auto v : out)
    {
        sum += v;
        nonZero += std::abs (v) > 1e-15 ? 1 : 0;
    }
    EXPECT_NEAR (sum, 1.0, 1e-12);
    EXPECT_EQ (nonZero, 12);
    EXPECT_NEAR (out[5], out[6], 1e-15); // flat top of the two boxcars' overlap

    t.reset ({ 0.5, -0.5 });
    EXPECT_EQ (t.push ({ 0.5, -0.5 }), StereoFrame (0.5, -0.5));
}

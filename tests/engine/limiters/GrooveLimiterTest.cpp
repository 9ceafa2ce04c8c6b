#include "engine/limiters/GrooveLimiter.h"
#include "engine/limiters/LimiterCurve.h"
#include "tests/engine/StageHarness.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <vector>

namespace
{
    constexpr double rate = 176400.0;

    /** Runs the three band signals through the limiter and applies the gains as the stage does:
        min (t, r) per band on the band delayed by the look-ahead, summed. */
    struct Limited
    {
        std::vector<double> sum;
        std::vector<GrooveLimiter::FrameGains> gains;
    };

    Limited runBands (GrooveLimiter& limiter, const std::vector<double>& low, const std::vector<double>& mid, const std::vector<double>& high)
    {
        Limited result;
        result.sum.resize (low.size());
        result.gains.resize (low.size());
        size_t pos = 0;
        for (size_t b = 0; pos < low.size(); ++b)
        {
            MonoBlock bands[3];
            const int n = (int) std::min<size_t> ((size_t) stageharness::blockSizeAt (b), low.size() - pos);
            for (int k = 0; k < 3; ++k)
                bands[k].count = n;
            for (int i = 0; i < n; ++i)
            {
                bands[0].samples[i] = low[pos + (size_t) i];
                bands[1].samples[i] = mid[pos + (size_t) i];
                bands[2].samples[i] = high[pos + (size_t) i];
            }
            GrooveLimiter::FrameGains out[33];
            limiter.process (bands[0], bands[1], bands[2], out);
            for (int k = 0; k < 3; ++k)
                limiter.getBandDelay (k).process (bands[k].samples, bands[k].samples, n);
            for (int i = 0; i < n; ++i)
            {
                const auto& g = out[i];
                result.sum[pos + (size_t) i] = bands[0].samples[i] * std::min (g[0], g[3]) + bands[1].samples[i] * std::min (g[1], g[4])
                                             + bands[2].samples[i] * std::min (g[2], g[5]);
                result.gains[pos + (size_t) i] = g;
            }
            pos += (size_t) n;
        }
        return result;
    }

    std::vector<double> zeros (size_t n) { return std::vector<double> (n, 0.0); }
}

TEST (GrooveLimiterSolveGain, TableOfCases)
{
    // Smoothed magnitudes that add up to 0: no reduction.
    auto g = GrooveLimiter::solveGain (1.0, 1.0, 1.0, 3.0, 0.5, 0.0, 0.0, 0.0, 0.0);
    EXPECT_EQ (g, (GrooveLimiter::BandGains { 1.0, 1.0, 1.0 }));

    // A target of exactly 1: unit gains without iterating.
    g = GrooveLimiter::solveGain (0.2, 0.3, 0.5, 1.0, 1.0, 0.2, 0.3, 0.5, 1.0);
    EXPECT_EQ (g, (GrooveLimiter::BandGains { 1.0, 1.0, 1.0 }));

    // One band holds all the smoothed magnitude: weights (1, 0.01, 0.01), so that band gives way most.
    const double ma = 0.5, mb = 0.3, mc = 0.2, target = 0.6;
    g = GrooveLimiter::solveGain (ma, mb, mc, 1.0, target, 4.0, 0.0, 0.0, 4.0);
    const double u = 1.0 / g[0] - 1.0;
    EXPECT_NEAR (g[1], 1.0 / (1.0 + 0.01 * u), 1e-12);
    EXPECT_NEAR (g[2], 1.0 / (1.0 + 0.01 * u), 1e-12);
    EXPECT_NEAR (ma * g[0] + mb * g[1] + mc * g[2], target, 1e-9);
    EXPECT_LT (g[0], g[1]);

    // Equal weights: every band takes the same gain, the overall one.
    g = GrooveLimiter::solveGain (0.5, 0.3, 0.2, 1.0, 0.25, 1.0, 1.0, 1.0, 3.0);
    for (double gk : g)
        EXPECT_NEAR (gk, 0.25, 1e-9);

    // A gain above 1 would need a negative solution: unit gains.
    g = GrooveLimiter::solveGain (0.5, 0.3, 0.2, 1.0, 1.5, 1.0, 1.0, 1.0, 3.0);
    EXPECT_EQ (g, (GrooveLimiter::BandGains { 1.0, 1.0, 1.0 }));

    // No magnitude at all but a reduction asked for: nothing to reduce, no NaN.
    g = GrooveLimiter::solveGain (0.0, 0.0, 0.0, 0.0, 0.5, 1.0, 1.0, 1.0, 3.0);
    EXPECT_EQ (g, (GrooveLimiter::BandGains { 1.0, 1.0, 1.0 }));
}

TEST (GrooveLimiter, LatencyIsOneMillisecondRoundedUp)
{
    for (double r : { 44100.0, 88200.0, 96000.0, 176400.0, 352800.0, 384000.0 })
    {
        GrooveLimiter limiter;
        limiter.prepare (r);
        EXPECT_EQ (limiter.getLatencySamples(), (int) std::ceil (0.001 * r)) << r;
    }
}

TEST (GrooveLimiter, ResetGivesUnitGainsAndQuietReadings)
{
    GrooveLimiter limiter;
    limiter.prepare (rate);
    limiter.setLimit (50e-6);
    limiter.setAttackRelease (1.0, 100.0, rate);
    const auto loud = testsupport::sine (100.0, rate, 20000, 200e-6);
    runBands (limiter, loud, zeros (loud.size()), zeros (loud.size()));
    EXPECT_LT (limiter.getReductionReading(), 0.9);
    EXPECT_GT (limiter.getExcursionReading(), 50e-6);

    limiter.reset();
    EXPECT_EQ (limiter.getExcursionReading(), 0.0);
    EXPECT_NEAR (limiter.getReductionReading(), 1.0, 1e-9);

    // Silence after a reset: the window gains are exactly 1 and the smoothed ones sit at their steady
    // state for 1 (the filters' DC gain, 1 within rounding) from the first frame.
    const auto result = runBands (limiter, zeros (500), zeros (500), zeros (500));
    for (const auto& g : result.gains)
        for (size_t k = 0; k < 6; ++k)
        {
            if (k < 3)
                ASSERT_EQ (g[k], 1.0);
            else
                ASSERT_NEAR (g[k], 1.0, 1e-9);
        }
}

TEST (GrooveLimiter, BelowThresholdEveryGainIsOneAndBandsPassDelayed)
{
    GrooveLimiter limiter;
    limiter.prepare (rate);
    limiter.setLimit (100e-6);
    limiter.setAttackRelease (0.0, 50.0, rate);

    const size_t n = 30000;
    // Peak of the band-magnitude sum stays under 0.7 of the limit.
    const auto low = testsupport::sine (40.0, rate, (int) n, 30e-6);
    const auto mid = testsupport::sine (200.0, rate, (int) n, 20e-6);
    const auto high = testsupport::sine (3000.0, rate, (int) n, 19e-6);
    const auto result = runBands (limiter, low, mid, high);

    for (const auto& g : result.gains)
        for (size_t k = 0; k < 3; ++k)
            ASSERT_EQ (g[k], 1.0);

    std::vector<double> sum (n);
    for (size_t i = 0; i < n; ++i)
        sum[i] = low[i] + mid[i] + high[i];
    EXPECT_LT (stageharness::maxAbsDifference (result.sum, stageharness::delayed (sum, (size_t) limiter.getLatencySamples())), 1e-16);
    EXPECT_NEAR (limiter.getReductionReading(), 1.0, 1e-9);
}

TEST (GrooveLimiter, BrickwallAtAttackZeroWithBurstsAndSweeps)
{
    const double limit = 80e-6;
    GrooveLimiter limiter;
    limiter.prepare (rate);
    limiter.setLimit (limit);
    limiter.setAttackRelease (0.0, 100.0, rate);

    const size_t n = 60000;
    const auto low = stageharness::bursts (50.0, rate, n, 150e-6, 4000, 3000);
    const auto mid = testsupport::sweep (60.0, 500.0, rate, (int) n, 90e-6);
    const auto high = stageharness::bursts (2500.0, rate, n, 120e-6, 700, 1900);
    const auto result = runBands (limiter, low, mid, high);

    EXPECT_LE (testsupport::peak (result.sum), limit * (1.0 + 1e-7));
    EXPECT_GT (testsupport::peak (result.sum), 0.9 * limit); // it limits, it does not mute
}

TEST (GrooveLimiter, AbsoluteLimitHoldsWhateverTheAttack)
{
    GrooveLimiter limiter;
    limiter.prepare (rate);
    limiter.setLimit (1.0); // only the 150 um hard limit applies
    limiter.setAttackRelease (20.0, 300.0, rate);

    const size_t n = 40000;
    const auto low = stageharness::bursts (100.0, rate, n, 400e-6, 5000, 5000);
    const auto high = stageharness::bursts (10000.0, rate, n, 300e-6, 300, 2000);
    const auto result = runBands (limiter, low, zeros (n), high);
    EXPECT_LE (testsupport::peak (result.sum), 150e-6 * (1.0 + 1e-7));
}

TEST (GrooveLimiter, AttackSmoothsReductionsWithTheOnePole)
{
    // With attack 10 ms a step above the limit brings the gain down along a one-pole at 115.13 Hz, so one
    // look-ahead after the step it is reduced far less than with attack 0, where the curve gain enters the
    // window minimum at once.
    auto firstReduction = [] (double attackMs)
    {
        GrooveLimiter limiter;
        limiter.prepare (rate);
        limiter.setLimit (10e-6);
        limiter.setAttackRelease (attackMs, 100.0, rate);
        std::vector<double> step (2000, 0.0);
        std::fill (step.begin() + 1000, step.end(), 100e-6);
        const auto result = runBands (limiter, step, zeros (2000), zeros (2000));
        return result.gains[1000 + (size_t) limiter.getLatencySamples()][0];
    };

    const double instant = firstReduction (0.0);
    const double attacked = firstReduction (10.0);
    EXPECT_LT (instant, 0.15);
    EXPECT_GT (attacked, 0.4);
}

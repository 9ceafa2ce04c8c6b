/*
 * Checks the per-channel limiter and the one-pole timing filters against expected values worked
 * out separately. The gain solver is compared with the single-channel one, then a whole signal
 * goes through band split, limiter and band delays in blocks, and the recombined output is
 * measured. Gains are computed from the undelayed bands and applied to the delayed ones, so the
 * order split, process, delay, sum has to be kept.
 */
#include "dsp/BiquadDesign.h"
#include "engine/limiters/FixedPitchExcursionLimiter.h"
#include "engine/limiters/GrooveLimiter.h"
#include "engine/limiters/LimiterTiming.h"
#include "tests/engine/StageHarness.h"
#include "tests/support/TestSupport.h"

#include <cmath>

TEST (FixedPitchExcursionLimiter, SolveGainRunsPerChannelAndSkipsUnitGains)
{
    // Each pair holds left and right. Left has magnitudes 0.5 + 0.3 + 0.2 = 1.0 and a target of
    // 0.6, so it must equal the single-channel solver exactly; right has a target of 1.0 and must
    // stay at exactly 1.
    const auto g = FixedPitchExcursionLimiter::solveGain ({ 0.5, 0.5 }, { 0.3, 0.3 }, { 0.2, 0.2 }, { 1.0, 1.0 }, { 0.6, 1.0 },
                                                          { 4.0, 4.0 }, { 0.0, 0.0 }, { 0.0, 0.0 }, { 4.0, 4.0 });
    const auto mono = GrooveLimiter::solveGain (0.5, 0.3, 0.2, 1.0, 0.6, 4.0, 0.0, 0.0, 4.0);
    for (size_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ (g[k].left, mono[k]);
        EXPECT_EQ (g[k].right, 1.0);
    }
}

TEST (FixedPitchExcursionLimiter, EachChannelIsHeldUnderTheLimit)
{
    const double rate = 88200.0, limit = 20e-6;
    FixedPitchExcursionLimiter limiter;
    limiter.prepare (rate);
    limiter.setLimit (limit);
    limiter.setAttackRelease (0.0, 80.0, rate);
    limiter.reset();
    // One millisecond rounded up: 0.001 * 88200 = 88.2, so 89 samples.
    EXPECT_EQ (limiter.getLatencySamples(), 89);

    const size_t n = 40000;
    const stageharness::Stereo in (stageharness::bursts (300.0, rate, n, 60e-6, 4000, 2000), testsupport::sine (2000.0, rate, (int) n, 10e-6));
    stageharness::Stereo out (n);
    size_t pos = 0;
    for (size_t b = 0; pos < n; ++b)
    {
        StereoBlock x;
        // The last block is cut to the samples that remain, so pos ends exactly on n.
        x.count = (int) std::min<size_t> ((size_t) stageharness::blockSizeAt (b), n - pos);
        for (int i = 0; i < x.count; ++i)
            x.frames[i] = { in.left[pos + (size_t) i], in.right[pos + (size_t) i] };
        StereoBlock bands[3];
        limiter.bandSplit.process (x, bands[0], bands[1], bands[2]);
        FixedPitchExcursionLimiter::FrameGains gains[33];
        limiter.process (bands[0], bands[1], bands[2], gains);
        // The delays overwrite the bands in place, so they must run after process has read the
        // undelayed samples; each gain then meets the sample it was computed for.
        for (int k = 0; k < 3; ++k)
            limiter.getBandDelay (k).process (bands[k]);
        for (int i = 0; i < x.count; ++i)
        {
            StereoFrame y;
            // Entries k and k + 3 are two gains for the same band; the smaller one is applied,
            // separately for left and right.
            for (size_t k = 0; k < 3; ++k)
                y += bands[k].frames[i] * StereoFrame::min (gains[i][k], gains[i][k + 3]);
            out.left[pos + (size_t) i] = y.left;
            out.right[pos + (size_t) i] = y.right;
        }
        pos += (size_t) x.count;
    }

    EXPECT_LE (testsupport::peak (out.left), limit * (1.0 + 1e-6));
    EXPECT_GT (testsupport::peak (out.left), 0.9 * limit);
    // The quiet right channel is left alone (apart from the look-ahead and the flat band sum).
    EXPECT_LT (stageharness::maxAbsDifference (out.right, stageharness::delayed (in.right, 89)), 1e-10);
    // The reading follows the unlimited excursion of each channel (the last burst is on at the end).
    EXPECT_NEAR (limiter.getExcursionReading(), 0.5 * (60e-6 + 10e-6), 3e-6);
}

TEST (LimiterTiming, AttackAndReleaseOnePoles)
{
    const double rate = 176400.0;
    const auto attack = LimiterTiming::attack (10.0, rate);
    // The corner is inversely proportional to the time: 10 ms gives 115.13 Hz, and the 100 ms used
    // for the release below gives 11.513 Hz.
    const auto expected = designOnePoleLowPass (115.1292546497023 / rate);
    EXPECT_DOUBLE_EQ (attack.b0, expected.b0);
    EXPECT_DOUBLE_EQ (attack.A1, expected.A1);

    // With b0 = 1 and the other coefficients 0 the output equals the input. A time of 1e-6 ms
    // would put the corner near 1.15e9 Hz, far above the sample rate, so it has to pass through
    // just as zero does.
    for (const auto& passThrough : { LimiterTiming::attack (0.0, rate), LimiterTiming::release (0.0, rate, 11.0),
                                     LimiterTiming::attack (1e-6, rate) })
    {
        EXPECT_EQ (passThrough.b0, 1.0);
        EXPECT_EQ (passThrough.b1, 0.0);
        EXPECT_EQ (passThrough.A1, 0.0);
    }

    const auto release = LimiterTiming::release (100.0, rate, 6.0);
    // The third argument divides the corner: 11.513 / 6 is about 1.92 Hz.
    const auto expectedRelease = designOnePoleLowPass (11.51292546497023 / 6.0 / rate);
    EXPECT_DOUBLE_EQ (release.b0, expectedRelease.b0);
    EXPECT_DOUBLE_EQ (release.A1, expectedRelease.A1);
}

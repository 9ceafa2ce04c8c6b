#include "dsp/RiaaDesign.h"
#include "dsp/StereoBiquad.h"
#include "engine/limiters/VelocityLimiter.h"
#include "tests/engine/StageHarness.h"
#include "tests/support/TestSupport.h"

#include <cmath>

using stageharness::Stereo;

namespace
{
    constexpr double rate = 176400.0;
    constexpr double twoPiThousand = 6283.185307179586;

    /** Cutter velocity (m/s) of a programme: the RIAA recording curve and the velocity scale. */
    Stereo cutVelocity (const Stereo& programme, double velocityScale)
    {
        StereoBiquad emphasis;
        designRiaaStereoBiquad (emphasis, 0, rate, 0.0);
        auto v = stageharness::runStereo (programme, [&] (StereoBlock& b) { emphasis.processStereoBlock (b); });
        for (size_t i = 0; i < v.size(); ++i)
        {
            v.left[i] *= velocityScale * twoPiThousand;
            v.right[i] *= velocityScale * twoPiThousand;
        }
        return v;
    }

    double peakOf (const Stereo& s, size_t begin = 0)
    {
        return std::max (testsupport::peak (s.left, begin), testsupport::peak (s.right, begin));
    }

    Stereo limit (VelocityLimiter& limiter, const Stereo& in)
    {
        return stageharness::runStereo (in, [&] (StereoBlock& b) { limiter.process (b); });
    }
}

TEST (VelocityLimiter, LatencyTablePerRate)
{
    struct Case { double rate; int lookahead, b, n; };
    const Case cases[] = {
        { 44100.0, 14, 19, 64 },   { 48000.0, 15, 21, 64 },    { 88200.0, 27, 39, 96 },    { 96000.0, 29, 42, 96 },
        { 176400.0, 53, 78, 160 }, { 192000.0, 58, 85, 192 }, { 352800.0, 106, 156, 320 }, { 384000.0, 116, 169, 384 },
    };
    for (const auto& c : cases)
    {
        VelocityLimiter limiter;
        limiter.prepare (c.rate);
        EXPECT_EQ (limiter.getSplitHalfLength(), c.b) << c.rate;
        EXPECT_EQ (limiter.getSplitBlockSize(), c.n) << c.rate;
        EXPECT_EQ (limiter.getLatencySamples(), c.lookahead + c.b + c.n) << c.rate;
    }
}

TEST (VelocityLimiter, BelowThresholdOnlyTheEmphasisPairAndTheDelayRemain)
{
    VelocityLimiter limiter;
    limiter.prepare (rate);
    limiter.setAttackRelease (0.0, 50.0, rate);
    limiter.reset();

    const int n = 40000;
    const Stereo in (testsupport::sweep (20.0, 20000.0, rate, n, 0.1), testsupport::sine (1000.0, rate, n, 0.2));
    const auto out = limit (limiter, in);

    StereoBiquad emphasis, deemphasis;
    designRiaaStereoBiquad (emphasis, 0, rate, 0.0);
    designRiaaStereoBiquad (deemphasis, 1, rate, 0.0);
    const auto reference = stageharness::runStereo (in, [&] (StereoBlock& b)
                                                    {
                                                        emphasis.processStereoBlock (b);
                                                        deemphasis.processStereoBlock (b);
                                                    });

    const auto latency = (size_t) limiter.getLatencySamples();
    // The same pair of sections run in another order and scale: equal to rounding.
    EXPECT_LT (stageharness::maxAbsDifference (out.left, stageharness::delayed (reference.left, latency)), 1e-9);
    EXPECT_LT (stageharness::maxAbsDifference (out.right, stageharness::delayed (reference.right, latency)), 1e-9);
    EXPECT_NEAR (limiter.getReductionReading().left, 1.0, 1e-9);
    EXPECT_NEAR (limiter.getReductionReading().right, 1.0, 1e-9);
}

TEST (VelocityLimiter, BrickwallKeepsCutVelocityAtTheLimit)
{
    const double scale = 1e-4; // 0.63 m/s at full scale and 1 kHz
    const double limitValue = 0.1;
    const int n = 60000;

    struct Programme { const char* name; Stereo signal; };
    const Programme programmes[] = {
        { "full-scale 100 Hz", Stereo (testsupport::sine (100.0, rate, n), testsupport::sine (100.0, rate, n, 1.0, 1.0)) },
        { "full-scale 10 kHz", Stereo (testsupport::sine (10000.0, rate, n), testsupport::sine (10000.0, rate, n, 0.5)) },
        { "bursts", Stereo (stageharness::bursts (3000.0, rate, (size_t) n, 0.8, 2000, 5000),
                            stageharness::bursts (150.0, rate, (size_t) n, 1.0, 9000, 4000)) },
        { "sweep", Stereo (testsupport::sweep (30.0, 18000.0, rate, n, 0.7), testsupport::sweep (18000.0, 30.0, rate, n, 0.7)) },
    };

    for (const auto& p : programmes)
    {
        VelocityLimiter limiter;
        limiter.prepare (rate);
        limiter.setVelocityScale (scale);
        limiter.setLimit (limitValue);
        limiter.setAttackRelease (0.0, 30.0, rate);
        limiter.reset();

        const auto inputVelocity = peakOf (cutVelocity (p.signal, scale));
        const auto out = limit (limiter, p.signal);
        const auto outputVelocity = peakOf (cutVelocity (out, scale));

        EXPECT_GT (inputVelocity, 1.3 * limitValue) << p.name;
        EXPECT_LE (outputVelocity, limitValue * 1.01) << p.name;
        EXPECT_GT (outputVelocity, limitValue * 0.5) << p.name;
    }
}

TEST (VelocityLimiter, NeverAbovePeakLimitWhateverTheAttack)
{
    const double scale = 1e-4;
    const int n = 50000;
    VelocityLimiter limiter;
    limiter.prepare (rate);
    limiter.setVelocityScale (scale);
    limiter.setLimit (3.0); // above the absolute limit: only 1.05 m/s applies
    limiter.setAttackRelease (30.0, 500.0, rate);
    limiter.reset();

    const Stereo in (stageharness::bursts (10000.0, rate, (size_t) n, 1.0, 600, 3000), stageharness::bursts (5000.0, rate, (size_t) n, 1.0, 1500, 1500));
    const auto out = limit (limiter, in);
    EXPECT_GT (peakOf (cutVelocity (in, scale)), 2.0);
    EXPECT_LT (peakOf (cutVelocity (out, scale)), 1.05 * 1.01);
    EXPECT_LT (limiter.getReductionReading().right, 1.0);
}

TEST (VelocityLimiter, HighBandBurstIsReducedInTheHighBandAlone)
{
    VelocityLimiter limiter;
    limiter.prepare (rate);

    // Direct: a large high band above a small low band takes the high band down only.
    StereoFrame gainLow, gainHigh;
    limiter.computeBandGains ({ 0.1, 0.1 }, { 2.0, 0.05 }, gainLow, gainHigh);
    EXPECT_DOUBLE_EQ (gainLow.left, 1.0);
    EXPECT_LT (gainHigh.left, 0.5);
    EXPECT_DOUBLE_EQ (gainLow.right, 1.0);
    EXPECT_DOUBLE_EQ (gainHigh.right, 1.0);

    // Through the whole limiter: a quiet low tone with short loud 12 kHz bursts on top (short enough that the
    // smoothed velocity stays under its own limit, which would take both bands down).
    const double scale = 1e-4;
    limiter.setVelocityScale (scale);
    limiter.setLimit (0.3);
    limiter.setAttackRelease (0.0, 20.0, rate);
    limiter.reset();
    const int n = 30000;
    auto low = testsupport::sine (100.0, rate, n, 0.5);
    const auto high = stageharness::bursts (12000.0, rate, (size_t) n, 0.5, 300, 5700);
    for (size_t i = 0; i < low.size(); ++i)
        low[i] += high[i];
    limit (limiter, Stereo (low, low));
    EXPECT_NEAR (limiter.getReductionReading().left, 1.0, 1e-9);
    EXPECT_LT (limiter.getReductionReading().right, 0.9);
}

TEST (VelocityLimiter, ResetClearsSignalStateAndReadings)
{
    VelocityLimiter limiter;
    limiter.prepare (rate);
    limiter.setVelocityScale (1e-4);
    limiter.setLimit (0.1);
    limiter.setAttackRelease (1.0, 100.0, rate);
    const int n = 20000;
    limit (limiter, Stereo (testsupport::sine (8000.0, rate, n), testsupport::sine (8000.0, rate, n)));
    EXPECT_GT (limiter.getVelocityReading(), 0.1);

    limiter.reset();
    EXPECT_EQ (limiter.getVelocityReading(), 0.0);
    EXPECT_NEAR (limiter.getReductionReading().left, 1.0, 1e-9);
    EXPECT_NEAR (limiter.getReductionReading().right, 1.0, 1e-9);

    const auto silence = limit (limiter, Stereo (std::vector<double> (2000, 0.0), std::vector<double> (2000, 0.0)));
    EXPECT_EQ (peakOf (silence), 0.0);
}

#include "engine/limiters/VelocityLimiter.h"
#include "tests/engine/StageHarness.h"
#include "tests/support/TestSupport.h"

#include <cmath>

using stageharness::Stereo;

namespace
{
    constexpr double pi = 3.141592653589793;
    constexpr double rate = 176400.0;
    constexpr double twoPiThousand = 6283.185307179586;
    constexpr double T1 = 3180e-6, T2 = 318e-6, T3 = 75e-6, Tn = 1.0 / (2.0 * pi * 0.49 * rate);

    /** (1 + s z1)(1 + s z2) / ((1 + s p1)(1 + s p2)) (a time constant of 0 is the factor 1) through the
        bilinear transform prewarped at the 75 us corner, normalised to 1 at 1 kHz. Written here factor by
        factor from the time constants, not through the designer the limiter uses, so a fault there shows. */
    std::vector<double> riaaCurve (const std::vector<double>& x, const double (&zeros)[2], const double (&poles)[2])
    {
        const double k = 1.0 / (T3 * std::tan (pi * 2122.065907891938 / rate)); // s = k (1 - 1/z) / (1 + 1/z)

        // (1 + s t) becomes ((1 + k t) + (1 - k t) / z) / (1 + 1/z); the (1 + 1/z) terms cancel.
        double b[3], a[3];
        const auto expand = [k] (const double (&t)[2], double (&c)[3]) {
            c[0] = (1.0 + k * t[0]) * (1.0 + k * t[1]);
            c[1] = (1.0 + k * t[0]) * (1.0 - k * t[1]) + (1.0 - k * t[0]) * (1.0 + k * t[1]);
            c[2] = (1.0 - k * t[0]) * (1.0 - k * t[1]);
        };
        expand (zeros, b);
        expand (poles, a);

        const double w = k * std::tan (pi * 1000.0 / rate); // 1 kHz on the analog axis
        const double gainAt1k = std::hypot (1.0, w * zeros[0]) * std::hypot (1.0, w * zeros[1])
                              / (std::hypot (1.0, w * poles[0]) * std::hypot (1.0, w * poles[1]));

        std::vector<double> y (x.size());
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            y[i] = ((b[0] * x[i] + b[1] * x1 + b[2] * x2) / gainAt1k - a[1] * y1 - a[2] * y2) / a[0];
            x2 = x1;
            x1 = x[i];
            y2 = y1;
            y1 = y[i];
        }
        return y;
    }

    Stereo riaaCurve (const Stereo& s, const double (&zeros)[2], const double (&poles)[2], double gain = 1.0)
    {
        Stereo y (riaaCurve (s.left, zeros, poles), riaaCurve (s.right, zeros, poles));
        for (size_t i = 0; i < y.size(); ++i)
        {
            y.left[i] *= gain;
            y.right[i] *= gain;
        }
        return y;
    }

    /** Cutter velocity (m/s) of a programme: the recording curve (with its bounding pole near half the
        rate) and the velocity scale. */
    Stereo cutVelocity (const Stereo& programme, double velocityScale)
    {
        return riaaCurve (programme, { T1, T3 }, { T2, Tn }, velocityScale * twoPiThousand);
    }

    /** The velocity the limiter left: its output back through the exact inverse of the playback curve it
        returns through. The design holds this at or below the limit to rounding. (Measured through the
        recording curve instead, the bounding pole that the pair of curves leaves lifts the peaks of the
        programmes below by 0.007 % to 0.3 %: not the limiter's error.) */
    Stereo limitedVelocity (const Stereo& output, double velocityScale)
    {
        return riaaCurve (output, { T1, T3 }, { T2, 0.0 }, velocityScale * twoPiThousand);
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

    // The recording and the playback curve.
    const auto reference = riaaCurve (riaaCurve (in, { T1, T3 }, { T2, Tn }), { T2, 0.0 }, { T1, T3 });

    const auto latency = (size_t) limiter.getLatencySamples();
    // The same pair of curves, built another way and run in another order and scale: equal to rounding.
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

        const auto out = limit (limiter, p.signal);
        const auto outputVelocity = peakOf (limitedVelocity (out, scale));

        // The gains hold the velocity at the limit exactly (to rounding), and a brickwall reaches it.
        EXPECT_GT (peakOf (cutVelocity (p.signal, scale)), 1.3 * limitValue) << p.name;
        EXPECT_LE (outputVelocity, limitValue * (1.0 + 1e-9)) << p.name;
        EXPECT_GT (outputVelocity, limitValue * 0.999) << p.name;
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
    EXPECT_LE (peakOf (limitedVelocity (out, scale)), 1.05 * (1.0 + 1e-9));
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

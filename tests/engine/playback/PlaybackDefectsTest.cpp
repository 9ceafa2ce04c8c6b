/*
 * Tests the sources of playback defects one by one, outside the pickup model: clicks, crackle,
 * stylus wear, surface noise and speed variation. Random sources are run long enough to compare
 * event spacing, event rate or RMS with a computed value, while delays and interpolation are
 * checked sample by sample. Settings are plain fields or setters applied before the first process
 * call, and an amount of zero must give exact silence.
 */
#include "engine/playback/ClickGenerator.h"
#include "engine/playback/CrackleGenerator.h"
#include "engine/playback/StylusWear.h"
#include "engine/playback/SurfaceNoise.h"
#include "engine/playback/SurfaceNoiseTables.h"
#include "engine/playback/WowModel.h"
#include "tests/support/TestSupport.h"

TEST (ClickGenerator, RepeatsComeOneRevolutionApart)
{
    for (double rpm : { 33.333333333333336, 45.0, 78.0 })
    {
        // The low rate keeps 200 s of playing down to 1.6 million samples.
        constexpr double rate = 8000.0;
        ClickGenerator clicks;
        clicks.prepare (rate);
        clicks.rpm = rpm;
        clicks.amount = 1.0;
        clicks.type = 4;

        // The revolution is rounded to whole samples plus one: 14401 at 33 1/3 rpm, 10668 at 45
        // and 6155 at 78.
        const auto revolution = static_cast<int64_t> (std::floor (60.0 / rpm * rate + 0.5)) + 1;
        std::vector<int64_t> times;
        int64_t lastCount = 0;
        for (int64_t i = 0; i < static_cast<int64_t> (rate * 200.0); ++i)
        {
            ASSERT_TRUE (std::isfinite (clicks.process()));
            // Events are timed by the change of the counter, not by the waveform, so overlapping
            // or quiet clicks cannot blur the gaps.
            if (clicks.getEventCount() != lastCount)
            {
                lastCount = clicks.getEventCount();
                times.push_back (i);
            }
        }

        int repeats = 0;
        for (size_t i = 1; i < times.size(); ++i)
        {
            const auto gap = times[i] - times[i - 1];
            EXPECT_GE (gap, revolution) << rpm; // a new scratch waits at least one revolution too
            repeats += gap == revolution ? 1 : 0;
        }
        EXPECT_GT (repeats, 10) << rpm;
    }
}

TEST (ClickGenerator, ZeroAmountFreezes)
{
    ClickGenerator clicks;
    clicks.prepare (44100.0);
    clicks.amount = 0.0;
    for (int i = 0; i < 100000; ++i)
        ASSERT_EQ (clicks.process(), 0.0);
    // Zero amount has to stop the events themselves, not just scale them to nothing.
    EXPECT_EQ (clicks.getEventCount(), 0);
}

TEST (CrackleGenerator, EventRateFollowsGrooveSpeedAndOffset)
{
    // Returns events per second over 4 s. ASSERT macros need a void function, so a non-finite
    // sample is reported as -1, which fails the comparisons below.
    auto countEvents = [] (double rpm, double radius, double offset)
    {
        CrackleGenerator crackle;
        crackle.prepare (88200.0);
        crackle.type = 3;
        crackle.rpm = rpm;
        crackle.amount = 0.5;
        for (int i = 0; i < 88200 * 4; ++i)
        {
            const double y = crackle.process (offset, radius);
            if (! std::isfinite (y))
                return -1.0;
        }
        return static_cast<double> (crackle.getEventCount()) / 4.0;
    };

    // lambda = max (0.2, (o e - 0.05) x base x 10 + base), o = radius / 0.134 x rpm / 33 1/3.
    auto expected = [] (double rpm, double radius, double offset)
    {
        // e falls from 0.5 at no offset to 0.275 at 6.0e-5 and stays there beyond it. The three
        // cases below then give about 354, 1646 and 935 events per second.
        const double e = 0.5 * ((1.0 - std::min (offset, 6.0e-5) / 6.0e-5) * 0.45 + 0.55);
        const double o = radius / 0.134 * rpm / 33.333333333333336;
        return std::max (0.2, (o * e - 0.05) * 129.4 * 10.0 + 129.4);
    };

    const double slow = countEvents (33.333333333333336, 0.06, 0.0);
    const double fast = countEvents (78.0, 0.14, 0.0);
    const double wide = countEvents (78.0, 0.14, 6.0e-5);
    // Even the slowest case counts about 1400 events in 4 s, enough for a random rate to settle
    // within 8 %.
    EXPECT_NEAR (slow, expected (33.333333333333336, 0.06, 0.0), 0.08 * slow);
    EXPECT_NEAR (fast, expected (78.0, 0.14, 0.0), 0.08 * fast);
    EXPECT_NEAR (wide, expected (78.0, 0.14, 6.0e-5), 0.08 * wide);
    EXPECT_GT (fast, 2.0 * slow);
    EXPECT_LT (wide, fast);
}

TEST (StylusWear, WithoutAmountOnlyNothingIsAdded)
{
    StylusWear wear;
    wear.prepare (88200.0);
    wear.reset();
    wear.amount = 0.0;
    // process returns only what wear adds to the groove, not the groove itself, so zero is the
    // right answer for a moving input.
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ (wear.process (3.0e-5 * std::sin (i * 0.2)), 0.0);
}

TEST (StylusWear, HardAccelerationSmoothsWallBAndGrainsBoth)
{
    // Either sign of the amount must add something; only zero leaves the groove alone.
    for (double amount : { -1.0, 1.0 })
    {
        StylusWear wear;
        wear.prepare (88200.0);
        wear.reset();
        wear.amount = amount;
        double energy = 0.0;
        for (int i = 0; i < 88200; ++i)
        {
            // The peak acceleration is 3.0e-5 x (2 pi x 5000)^2, about 29600 m/s2.
            const double x = 3.0e-5 * std::sin (6.283185307179586 * 5000.0 * i / 88200.0);
            const double e = wear.process (x);
            ASSERT_TRUE (std::isfinite (e));
            ASSERT_LT (std::abs (e), 1.0e-3);
            energy += e * e;
        }
        EXPECT_GT (energy, 0.0) << amount;
    }
}

TEST (SurfaceNoise, PlaysTheTableAtItsRateAndIsSilentWhenEmpty)
{
    SurfaceNoise empty;
    empty.prepare (88200.0);
    EXPECT_EQ (empty.process(), 0.0);

    SurfaceNoise noise;
    noise.reserve (SurfaceNoiseTables::maxLength());
    noise.prepare (88200.0);
    const auto& table = SurfaceNoiseTables::get (PickupType::pickupHifi, 0);
    noise.setTable (table.data(), table.size(), 1.0, 2000.0);
    noise.reset();

    // Two seconds are played and only the second one is measured; 15 % around 433 accepts an RMS
    // from 368 to 498.
    std::vector<double> out;
    for (int i = 0; i < 88200 * 2; ++i)
        out.push_back (noise.process());

    // The interpolated table keeps the level of the recorded noise (its RMS in 16-bit units).
    EXPECT_NEAR (testsupport::rms (out, 88200), 433.0, 0.15 * 433.0);
}

TEST (WowModel, FixedPathIsAPureDelayAndVariationStaysNearIt)
{
    WowModel wow;
    wow.setSampleRate (88200.0);
    wow.setRpm (33.333333333333336);
    wow.reset();
    const int delay = wow.getDelayFrames();
    EXPECT_EQ (delay, 62);

    std::vector<double> in, fixed;
    for (int i = 0; i < 2000; ++i)
    {
        in.push_back (std::sin (i * 0.01));
        fixed.push_back (wow.processFixed ({ in.back(), -in.back() }).left);
    }
    // Equality is exact because the fixed path must hand samples through without interpolating.
    // The first 62 outputs are skipped, as no input has reached them yet.
    for (size_t i = (size_t) delay; i < in.size(); ++i)
        ASSERT_EQ (fixed[i], in[i - (size_t) delay]);

    // Speed variation: the read point moves by less than the ring allows, so a slow ramp comes out with a
    // delay between 0 and twice the fixed one.
    wow.reset();
    for (int i = 0; i < 88200 * 4; ++i)
    {
        // The ramp rises by 1.0e-6 per frame, so dividing the difference by that step gives the
        // lag in frames: 6.2e-5 behind means 62.
        const double x = i * 1.0e-6;
        const double y = wow.process ({ x, x }).left;
        ASSERT_TRUE (std::isfinite (y));
        // The first 124 frames may still read the cleared ring, which would give a false lag.
        if (i > 2 * delay)
        {
            const double lag = (x - y) / 1.0e-6;
            ASSERT_GT (lag, 1.0);
            ASSERT_LT (lag, 2.0 * delay);
        }
    }
}

TEST (WowModel, CubicReadPassesThroughTheSamples)
{
    // Left holds k squared and right twice that, so the value halfway between samples 2 and 3 is
    // known: 2.5 x 2.5 = 6.25, and 12.5 on the right.
    const StereoFrame ring[5] = { { 0.0, 0.0 }, { 1.0, 2.0 }, { 4.0, 8.0 }, { 9.0, 18.0 }, { 16.0, 32.0 } };
    const auto at = WowModel::readCubicInterpolated (ring, 5, 0, 2.0);
    EXPECT_EQ (at.left, 4.0);
    const auto half = WowModel::readCubicInterpolated (ring, 5, 0, 2.5);
    EXPECT_NEAR (half.left, 6.25, 1.0e-12); // exact tangents on a parabola reproduce it
    EXPECT_NEAR (half.right, 12.5, 1.0e-15);
}

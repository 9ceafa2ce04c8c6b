/*
 * Drives the pickup model with synthetic groove-wall motion and checks what comes out: latency,
 * finite and bounded samples, coil crosstalk, the delayed pickup change, the distortion reading
 * and the match between sample and block processing. Most tests set a model up through configure,
 * run it with play and judge the collected mid and side signals after the start has settled.
 * Others run two models, or a model and a separate stylus contact, on the same input and compare
 * them frame by frame. That works only if both sides get identical settings, seeds and input
 * order.
 */
#include "engine/playback/PickupModel.h"
#include "tests/support/TestSupport.h"

#include "dsp/LevelConversion.h"

#include <cstring>
#include <limits>

namespace
{
    constexpr double twoPi = 6.283185307179586;

    struct Run
    {
        std::vector<double> mid, side;
    };

    /** A cut groove: walls 40 um apart carrying a lateral and a vertical sine, moving inward. */
    Run play (PickupModel& model, double rate, int frames, double amplitude, double fromRadius, double toRadius,
              double frequency = 1000.0)
    {
        Run run;
        for (int i = 0; i < frames; ++i)
        {
            const double t = i / rate;
            const double lateral = amplitude * std::sin (twoPi * frequency * t);
            // Half the amplitude at 0.61 of the frequency keeps the vertical motion
            // distinguishable from the lateral one.
            const double vertical = 0.5 * amplitude * std::sin (twoPi * 0.61 * frequency * t);
            // The last frame stops one step short of toRadius, since i ends at frames - 1. Time
            // starts at 0 on each call, so a second call on the same model restarts both sines.
            const double radius = fromRadius + (toRadius - fromRadius) * i / frames;
            double mid = 0.0, side = 0.0;
            // The vertical part enters the two walls with opposite signs: it cancels in their
            // mean, which is the lateral motion, and changes their distance to 4.0e-5 - 2 x
            // vertical. With an amplitude of 3.0e-5 the distance swings between 1.0e-5 and 7.0e-5.
            model.processSample (lateral - 2.0e-5 + vertical, lateral + 2.0e-5 - vertical, radius, 0.0, true, mid, side);
            run.mid.push_back (mid);
            run.side.push_back (side);
        }
        return run;
    }

    // The defects flag moves wear, noise and dust together, so a test compares a bare signal path
    // with a fully worn one. The reset comes last, so that playing starts from cleared state with
    // every setting in place. Tests that change the type later pass the default seed of 100 again,
    // which leaves the type as the only difference.
    void configure (PickupModel& model, double rate, int type, double rpm, int quality, bool defects, int seed = 100)
    {
        model.setQuality (quality);
        model.prepare (rate);
        model.setRpm (rpm);
        model.setPickupType (type, seed, rate);
        model.setWearSettings (true, defects ? 1.0 : 0.0);
        model.setNoiseSettings (defects, 1.0);
        model.setDustSettings (defects, 1.0, 1.0, defects ? decibelsToGain (20.0) : 1.0);
        model.reset();
    }
}

TEST (PickupModel, LatencyAt88200IsTheTracingDelayPlusTheWowDelay)
{
    PickupModel model;
    model.prepare (88200.0);
    EXPECT_EQ (model.getTonearm (0).getRingLength(), 73);
    // 62 is also the fixed delay WowModel reports at this rate and 33 1/3 rpm.
    EXPECT_EQ (model.getLatency(), 29u + 62u);

    // At 44.1 kHz: half ring M, half-band delays 2 x 12, a held frame when that sum is odd.
    model.prepare (44100.0);
    // The ring is sized for 88.2 kHz, twice the prepared rate, so the sum counts double-rate
    // samples and is halved at the end. With the ring of 73 above, m is 36, the sum 60 is even,
    // and (60 - 2) / 2 + 31 gives 60 frames. Subtracting 1 from an odd sum and 2 from an even one
    // keeps the division exact.
    const int m = TonearmModel::ringLengthFor (88200.0) / 2;
    const bool parity = (m + 24) % 2 != 0;
    EXPECT_EQ (model.getLatency(), static_cast<uint32_t> ((m + 24 - (parity ? 1 : 2)) / 2 + 31));
}

TEST (PickupModel, FiniteAndBoundedForEveryPickupSpeedQualityAndRadius)
{
    // Quality chooses the model rate (Eco 2x, Precise 4x, Insane 8x of 44.1 kHz).
    const double rates[3] = { 88200.0, 176400.0, 352800.0 };

    for (int type : { 2, 3, 4 })
        for (double rpm : { 16.666666666666668, 33.333333333333336, 45.0, 78.0 })
            for (int quality : { 0, 1, 2 })
            {
                // A fresh model for each of the 36 combinations keeps one setting's state out of
                // the next.
                PickupModel model;
                const double rate = rates[quality];
                configure (model, rate, type, rpm, quality, true);
                // 50 ms cover the whole way from 0.15 to 0.048, so the run meets outer and inner
                // grooves alike.
                const auto run = play (model, rate, static_cast<int> (rate * 0.05), 3.0e-5, 0.15, 0.048);

                for (size_t i = 0; i < run.mid.size(); ++i)
                {
                    ASSERT_TRUE (std::isfinite (run.mid[i]) && std::isfinite (run.side[i]))
                        << type << " " << rpm << " " << quality << " at " << i;
                    // The bound is about 33 times the groove amplitude: wide enough for clicks and
                    // noise, yet it catches a filter that starts to run away.
                    ASSERT_LT (std::abs (run.mid[i]) + std::abs (run.side[i]), 1.0e-3)
                        << type << " " << rpm << " " << quality << " at " << i;
                }
                // A model that went silent would pass the checks above, so a minimum level is
                // required too.
                EXPECT_GT (testsupport::rms (run.mid), 1.0e-6) << type << " " << rpm << " " << quality;
                EXPECT_TRUE (std::isfinite (model.getDistortion()));
            }
}

TEST (PickupModel, BadInputGivesFiniteOutput)
{
    PickupModel model;
    configure (model, 96000.0, 3, 45.0, 1, true);
    double mid = 0.0, side = 0.0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The periods 3, 5 and 7 share no factor, so every mix of good and bad arguments turns up
    // within 105 frames, and good frames in between show whether a bad value stays in the state.
    for (int i = 0; i < 2000; ++i)
    {
        model.processSample (i % 3 == 0 ? nan : 1.0e-5, i % 5 == 0 ? inf : 2.0e-5, i % 7 == 0 ? nan : 0.1, 0.0, true, mid, side);
        ASSERT_TRUE (std::isfinite (mid) && std::isfinite (side));
    }
    // Bad history followed by huge finite walls and a radius of zero must still yield a finite
    // sample.
    model.feedHistory (nan, inf);
    model.processSample (1.0e30, -1.0e30, 0.0, 1.0e30, true, mid, side);
    EXPECT_TRUE (std::isfinite (mid) && std::isfinite (side));
}

TEST (PickupModel, OutputIsAlignedWithTheReportedLatency)
{
    // Defects off: the played signal is the groove delayed by the latency (plus the cartridge's colour),
    // so the delta of a slow, small groove motion is small against the motion itself.
    for (int type : { 2, 3, 4 })
    {
        PickupModel model;
        constexpr double rate = 88200.0;
        configure (model, rate, type, 33.333333333333336, 1, false);
        // A timing error would show up here as signal: at 300 Hz and 88.2 kHz one frame is 0.021
        // rad, so each frame of misalignment adds about 2 % of the motion and the 10 % limit is
        // passed after roughly five.
        model.setDeltaMode (true);
        const auto delta = play (model, rate, 44100, 1.0e-5, 0.12, 0.12, 300.0);

        PickupModel reference;
        configure (reference, rate, type, 33.333333333333336, 1, false);
        const auto played = play (reference, rate, 44100, 1.0e-5, 0.12, 0.12, 300.0);

        EXPECT_LT (testsupport::rms (delta.mid, 22050), 0.1 * testsupport::rms (played.mid, 22050)) << type;
    }
}

TEST (PickupModel, SameSeedSameSoundWithDefectsOff)
{
    // With defects off the seed still has to shape the sound, so seed 8 must differ from seed 7.
    // Equal seeds must match exactly, although the models are constructed one after the other.
    PickupModel a, b, c;
    configure (a, 96000.0, 4, 45.0, 1, false, 7);
    configure (b, 96000.0, 4, 45.0, 1, false, 7);
    configure (c, 96000.0, 4, 45.0, 1, false, 8);
    const auto ra = play (a, 96000.0, 4000, 2.0e-5, 0.1, 0.09);
    const auto rb = play (b, 96000.0, 4000, 2.0e-5, 0.1, 0.09);
    const auto rc = play (c, 96000.0, 4000, 2.0e-5, 0.1, 0.09);
    EXPECT_EQ (testsupport::maxAbsDifference (ra.mid, rb.mid), 0.0);
    EXPECT_EQ (testsupport::maxAbsDifference (ra.side, rb.side), 0.0);
    EXPECT_GT (testsupport::maxAbsDifference (ra.mid, rc.mid), 0.0);
}

TEST (PickupModel, CoilCrosstalkStaysWithinThePickupsLimit)
{
    // Left-only groove motion leaks into the right channel by at most the coil crosstalk of the pickup.
    const struct { int type; double crosstalkDb; } cases[] = { { 2, -25.0 }, { 3, -23.0 }, { 4, -22.0 } };

    for (const auto& c : cases)
    {
        double worst = 0.0;
        for (int seed = 0; seed < 40; ++seed)
        {
            PickupModel model;
            model.prepare (96000.0);
            // The coil values are read straight after the type is set; no sample has to be played
            // first.
            model.setPickupType (c.type, seed, 96000.0);
            const auto coilA = model.getCartridgeResponse().getCoilA();
            const auto coilB = model.getCartridgeResponse().getCoilB();

            // Left = mid + side, right = mid - side; a left-only input has mid' = side' = 1/2.
            const double left = (coilA.left + coilA.right) / std::sqrt (2.0);
            // The factor 1 / sqrt (2) is common to both channels and cancels in the ratio below.
            const double right = (coilB.left - coilB.right) / std::sqrt (2.0);
            worst = std::max (worst, std::abs (right / left));
        }

        const double c0 = decibelsToGain (c.crosstalkDb);
        // The worst of 40 seeds must come close to the limit without passing it. For a c0 of 0.05
        // it has to lie between 0.0177 and 0.0357; the lower bound fails if the seeds hardly vary
        // the crosstalk.
        EXPECT_LE (worst, c0 / std::sqrt (2.0) * 1.01) << c.type;
        EXPECT_GT (worst, 0.5 * c0 / std::sqrt (2.0)) << c.type;
    }
}

TEST (PickupModel, CartridgeResponseIsLevelledToAFlatLoudness)
{
    for (int type : { 2, 3, 4 })
    {
        PickupModel model;
        model.prepare (176400.0);
        model.setPickupType (type, 3, 176400.0);
        // Equal weighted levels mean that changing the pickup changes the colour, not the
        // loudness.
        EXPECT_NEAR (model.getCartridgeResponse().weightedLateralLevel(), 1.0, 1.0e-9) << type;
    }
}

TEST (PickupModel, TypeChangeWhileRunningWaitsForTheFade)
{
    constexpr double rate = 88200.0;
    PickupModel model;
    configure (model, rate, 2, 33.333333333333336, 1, false);
    model.setDeltaMode (true);
    // The model has to be running already, because that is when a type change is held back instead
    // of applied at once.
    play (model, rate, 20000, 1.0e-5, 0.1, 0.1);

    model.setPickupType (4, 100, rate);
    EXPECT_TRUE (model.isTypeChangePending());
    EXPECT_EQ (model.getCurrentType(), 2);

    // 0.15 s at 88.2 kHz are 13230 frames. The old type must last through all of them; the change
    // falls on the very next sample.
    const int fade = static_cast<int> (std::floor (0.15 * rate + 0.5));
    const auto during = play (model, rate, fade, 1.0e-5, 0.1, 0.1);
    EXPECT_EQ (model.getCurrentType(), 2);

    // The switching sample is the ideal one: zero in delta mode.
    double mid = 1.0, side = 1.0;
    // Both outputs start at 1, so the zeros expected below can only come from this call.
    model.processSample (1.0e-5, 3.0e-5, 0.1, 0.0, true, mid, side);
    EXPECT_EQ (model.getCurrentType(), 4);
    EXPECT_FALSE (model.isTypeChangePending());
    EXPECT_EQ (mid, 0.0);
    EXPECT_EQ (side, 0.0);
    (void) during;
}

TEST (PickupModel, DefectsOffKeepTheLatencyAndAddNoNoise)
{
    // Defects on add noise at the same latency.
    constexpr double rate = 88200.0;
    PickupModel quiet, noisy;
    configure (quiet, rate, 3, 33.333333333333336, 1, false);
    configure (noisy, rate, 3, 33.333333333333336, 1, true);
    EXPECT_EQ (quiet.getLatency(), noisy.getLatency());

    // The silent run stores the sum of both magnitudes for a peak check, the noisy one the signed
    // mid signal for an RMS. Both are judged from frame 10000 on, after about 0.11 s of settling.
    std::vector<double> silent, crackling;
    for (int i = 0; i < 20000; ++i)
    {
        double mid = 0.0, side = 0.0;
        quiet.processSample (0.0, 0.0, 0.1, 0.0, true, mid, side);
        silent.push_back (std::abs (mid) + std::abs (side));
        noisy.processSample (0.0, 0.0, 0.1, 0.0, true, mid, side);
        crackling.push_back (mid);
    }
    // Without defects only the settling of the tilted tip's offset remains (far below a groove's motion).
    EXPECT_LT (testsupport::peak (silent, 10000), 1.0e-8);
    EXPECT_GT (testsupport::rms (crackling, 10000), 30.0 * testsupport::peak (silent, 10000));
}

TEST (PickupModel, SwitchingSampleIsTheContactOutputDelayedByTheLatency)
{
    // The switching sample plays the delayed ideal walls: the groove through the stylus contact of the
    // old pickup, exactly one latency old.
    constexpr double rate = 96000.0;
    PickupModel model;
    configure (model, rate, 3, 45.0, 1, false);
    const int latency = static_cast<int> (model.getLatency());

    StylusContact contact;
    contact.configure (3, rate, 45.0);

    std::vector<double> expected;
    double mid = 0.0, side = 0.0;
    // Each step feeds the same walls to the contact and the model and adds one expected value, so
    // the index in expected is the model's frame number.
    auto step = [&] (int i)
    {
        const double a = 1.0e-5 * std::sin (i * 0.013) - 2.0e-5;
        const double b = 1.0e-5 * std::cos (i * 0.007) + 2.0e-5;
        const auto c = contact.process ({ a, b }, 0.1);
        expected.push_back ((c.left + c.right) * 0.5);
        model.processSample (a, b, 0.1, 0.0, true, mid, side);
    };

    // The run before the change must be longer than the latency, or the delayed value would still
    // be start-up state.
    int i = 0;
    for (; i < 5000; ++i)
        step (i);

    model.setPickupType (2, 100, rate);
    // The loop ends right after the sample that clears the pending change, so mid holds exactly
    // the switching sample.
    while (model.isTypeChangePending())
        step (i++);

    EXPECT_EQ (model.getCurrentType(), 2);
    EXPECT_NEAR (mid, expected[expected.size() - 1 - (size_t) latency], 1.0e-15);
}

TEST (PickupModel, DistortionMeterFadesInAndGrowsWithLevel)
{
    constexpr double rate = 88200.0;
    // Each reading uses a new model, so the meter carries nothing over, and defects are off, so
    // noise cannot raise the result.
    auto reading = [&] (double amplitude, int frames)
    {
        PickupModel model;
        configure (model, rate, 4, 33.333333333333336, 1, false);
        play (model, rate, frames, amplitude, 0.07, 0.07);
        return model.getDistortion();
    };

    EXPECT_EQ (reading (4.0e-5, 1), 0.0); // the reading starts from zero after a reset
    const double quiet = reading (2.0e-6, static_cast<int> (rate * 2.0));
    const double loud = reading (6.0e-5, static_cast<int> (rate * 2.0));
    EXPECT_TRUE (std::isfinite (quiet) && std::isfinite (loud));
    EXPECT_GT (loud, quiet);
    EXPECT_GT (loud, 0.0);
}

TEST (PickupModel, BlocksGiveTheSameBitsAsSamplesThroughFadesAndResets)
{
    // A spike of 1e300 drives the chain to a non-finite output and a reset in the middle of a block; a
    // pickup change runs its fade across blocks. Block sizes that cycle through 37, 50, 300 and 5 frames
    // cross the model's inner stretches in several ways.
    struct Case
    {
        int type;
        bool delta, playing, meter, defects;
        // Frame numbers; -1 means that the case has no spike or no pickup change.
        int spikeAt, switchAt;
    };
    const Case cases[] = {
        { 3, false, true, true, true, -1, -1 },  { 3, false, true, true, true, 45, -1 },
        { 2, false, true, false, true, 70, 400 }, { 4, true, true, true, true, 100, -1 },
        { 3, false, false, true, true, 31, 200 }, { 4, false, true, true, false, 63, -1 },
    };
    constexpr double rate = 44100.0;
    constexpr int frames = 3000;
    constexpr int blockSizes[] = { 37, 50, 300, 5 };

    // Comparing the bit patterns is stricter than ==: it tells 0.0 from -0.0, and identical NaNs
    // count as equal.
    auto bits = [] (double x) { uint64_t u; std::memcpy (&u, &x, sizeof u); return u; };

    for (const auto& c : cases)
    {
        // Both models are constructed from the same counter base so that they draw the same random
        // numbers; with defects on, the bit comparison depends on it.
        SeededRandom::setCounterBase (7000);
        PickupModel bySample;
        SeededRandom::setCounterBase (7000);
        PickupModel byBlock;

        for (auto* m : { &bySample, &byBlock })
        {
            configure (*m, rate, c.type, 33.333333333333336, 1, c.defects);
            m->setDeltaMode (c.delta);
            m->setDistortionMeterActive (c.meter);
        }

        std::vector<double> a (frames), b (frames), radius (frames), d (frames);
        for (int i = 0; i < frames; ++i)
        {
            const double s = 1.0e-5 * std::sin (twoPi * 700.0 * i / rate);
            a[i] = s - 2.0e-5;
            // The extra 90 Hz on one wall varies the groove width between 37 and 43 um, which
            // gives the side channel a signal.
            b[i] = s + 2.0e-5 + 3.0e-6 * std::sin (twoPi * 90.0 * i / rate);
            radius[i] = 0.12 - 0.02 * i / frames;
            d[i] = 1.0e-6 * std::sin (twoPi * 3.0 * i / rate);
        }
        if (c.spikeAt >= 0)
            a[(size_t) c.spikeAt] = 1.0e300;

        std::vector<StereoFrame> expected (frames), actual (frames);
        int zeroFrames = 0;
        for (int start = 0, block = 0; start < frames; ++block)
        {
            // One cycle of sizes is 392 frames. Seven cycles reach 2744, and the last 300-frame
            // block is cut to the 169 frames left.
            const int n = std::min (blockSizes[block % 4], frames - start);
            // The change is applied to both models before the block that contains switchAt, as
            // processBlock cannot take it midway: 400 takes effect at frame 392, and 200 at frame
            // 87.
            if (c.switchAt >= start && c.switchAt < start + n)
            {
                bySample.setPickupType (c.type == 3 ? 4 : 3, 100, rate);
                byBlock.setPickupType (c.type == 3 ? 4 : 3, 100, rate);
            }

            for (int i = start; i < start + n; ++i)
            {
                bySample.processSample (a[(size_t) i], b[(size_t) i], radius[(size_t) i], d[(size_t) i], c.playing,
                                        expected[(size_t) i].left, expected[(size_t) i].right);
                // Counts exactly silent frames from the spike on, the trace a reset leaves.
                // Without a spike the count is not used.
                zeroFrames += i >= c.spikeAt && expected[(size_t) i] == StereoFrame {} ? 1 : 0;
            }
            byBlock.processBlock (a.data() + start, b.data() + start, radius.data() + start, d.data() + start, c.playing,
                                  actual.data() + start, n);
            start += n;
        }

        for (int i = 0; i < frames; ++i)
        {
            ASSERT_EQ (bits (expected[(size_t) i].left), bits (actual[(size_t) i].left)) << "case " << (&c - cases) << " frame " << i;
            ASSERT_EQ (bits (expected[(size_t) i].right), bits (actual[(size_t) i].right)) << "case " << (&c - cases) << " frame " << i;
        }
        // The meters must agree as well, since they could drift apart while the audio still
        // matches.
        EXPECT_EQ (bits (bySample.getDistortion()), bits (byBlock.getDistortion()));
        EXPECT_EQ (bits (bySample.getNoise()), bits (byBlock.getNoise()));
        EXPECT_EQ (bySample.getCurrentType(), byBlock.getCurrentType());
        if (c.spikeAt >= 0)
        {
            EXPECT_GT (zeroFrames, 0) << "the spike must reset the model";
        }
    }
}

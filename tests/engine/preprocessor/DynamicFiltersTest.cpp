/*
 * Checks two look-ahead stages by feeding them synthetic sines and sweeps and comparing the output
 * with a delayed copy of the input. Two runners cut a long signal into blocks of varying length,
 * hand each block to the stage and collect the output plus one display value per sample, so state
 * must carry across block boundaries. Stages are prepared first and then reset before audio runs;
 * where a correction frequency or calibration is needed, it is set in between. The elliptical
 * stage is given the same 221 sample look-ahead that the high-pass reports at 44.1 kHz.
 */
#include "dsp/LevelConversion.h"
#include "engine/preprocessor/DynamicEllipticalFilter.h"
#include "engine/preprocessor/DynamicHighPass.h"
#include "tests/engine/StageHarness.h"
#include "tests/support/TestSupport.h"

#include <cmath>

using stageharness::Stereo;

namespace
{
    constexpr double rate = 44100.0;

    /** Runs the dynamic high-pass over a programme that is both its stereo key and (as mid) its signal. */
    std::vector<double> runHighPass (DynamicHighPass& stage, const Stereo& programme, std::vector<double>* display = nullptr)
    {
        std::vector<double> out (programme.size());
        size_t pos = 0;
        // The index b only picks the next block length; pos tracks the progress. The last block is
        // cut to what remains, so the output has exactly the programme's length.
        for (size_t b = 0; pos < programme.size(); ++b)
        {
            StereoBlock block;
            MonoBlock mid;
            block.count = mid.count = (int) std::min<size_t> ((size_t) stageharness::blockSizeAt (b), programme.size() - pos);
            for (int i = 0; i < block.count; ++i)
            {
                block.frames[i] = { programme.left[pos + (size_t) i], programme.right[pos + (size_t) i] };
                mid.samples[i] = 0.5 * (block.frames[i].left + block.frames[i].right);
            }
            // The stage reads the stereo block as its key and rewrites mid in place, which is why
            // the output is taken from mid afterwards.
            stage.process (block, mid);
            for (int i = 0; i < mid.count; ++i)
            {
                out[pos + (size_t) i] = mid.samples[i];
                // The display value is read after the whole block is done, so it repeats for each
                // sample of that block and lines up with the output index.
                if (display != nullptr)
                    display->push_back (stage.getDisplayValue());
            }
            pos += (size_t) mid.count;
        }
        return out;
    }
}

TEST (DynamicHighPass, LookaheadAndPlainDelay)
{
    DynamicHighPass stage;
    // The look-ahead is 5 ms rounded to whole samples: 44100 * 0.005 = 220.5 becomes 221, and
    // 48000 * 0.005 is exactly 240.
    for (auto [r, d] : { std::pair { 44100.0, 221 }, { 48000.0, 240 }, { 96000.0, 480 } })
    {
        stage.prepare (r);
        stage.reset();
        EXPECT_EQ (stage.getLookahead(), d);
        const auto x = testsupport::sweep (20.0, 10000.0, r, 3000);
        const auto y = stageharness::runMono (x, [&] (MonoBlock& b) { stage.delayMid (b); });
        EXPECT_EQ (stageharness::maxAbsDifference (y, stageharness::delayed (x, (size_t) d)), 0.0);
    }
}

TEST (DynamicHighPass, CorrectionFilterIsOneAtDcAndZeroAtNyquist)
{
    DynamicHighPass stage;
    stage.prepare (rate);
    stage.setCorrectionFrequency (80.0 / rate);
    const auto& c = stage.getCorrectionFilter();
    EXPECT_NEAR (std::abs (c.responseAt (0.0)), 1.0, 1e-12);
    // Frequencies are fractions of the sample rate here, so 0.5 is Nyquist and 10 kHz is about
    // 0.227.
    EXPECT_NEAR (std::abs (c.responseAt (0.5)), 0.0, 1e-12);
    EXPECT_LT (std::abs (c.responseAt (10000.0 / rate)), 0.02);
}

TEST (DynamicHighPass, DecayFollowsTheDiscSpeed)
{
    DynamicHighPass stage;
    stage.prepare (rate);
    const double at33 = stage.getDecayStep();
    // The step is 0.001 / 5 spread over half a turn of the disc. At 33 1/3 rpm a turn lasts 1.8 s,
    // so half a turn is 39690 samples and the step about 5.04e-9 per sample. A faster disc
    // shortens the turn, so at 45 rpm the step grows by 1.35.
    EXPECT_DOUBLE_EQ (at33, 0.001 / 5.0 / (60.0 / 33.333333333333336 * rate * 0.5));
    stage.setSpeed (45.0);
    EXPECT_NEAR (stage.getDecayStep() / at33, 45.0 / 33.333333333333336, 1e-12);
}

TEST (DynamicHighPass, SteadyProgrammeGetsNoBoost)
{
    DynamicHighPass stage;
    stage.prepare (rate);
    stage.setCorrectionFrequency (100.0 / rate);
    stage.reset();
    const auto x = testsupport::sine (60.0, rate, 44100, 0.5);
    std::vector<double> display;
    const auto y = runHighPass (stage, Stereo (x, x), &display);
    // The first half second is left out of the comparison so the level followers can settle; after
    // it the stage may only delay.
    EXPECT_LT (stageharness::maxAbsDifference (y, stageharness::delayed (x, 221), 22050), 1e-3);
    EXPECT_LT (display.back(), 0.05);
}

TEST (DynamicHighPass, QuieterPassageAfterALoudOneGetsTheLowBandBack)
{
    DynamicHighPass stage;
    stage.prepare (rate);
    stage.setCalibration (2e-3, 1.0, 1.0); // millimetre excursions: the held peak outlasts the followers
    stage.setCorrectionFrequency (400.0 / rate); // a decade above the programme: nearly the full shelf
    stage.reset();

    const int n = 2 * 44100;
    auto x = testsupport::sine (40.0, rate, n, 0.8);
    // The second half falls from 0.8 to about 0.2, which leaves the peak held from the loud half
    // well above the current level.
    for (size_t i = (size_t) n / 2; i < x.size(); ++i)
        x[i] *= decibelsToGain (-12.0);
    std::vector<double> display;
    const auto y = runHighPass (stage, Stereo (x, x), &display);

    double largestBoost = 0.0;
    // The search starts 50 ms after the drop and covers the first half second of the quiet part.
    // Each window is 1103 samples, one period of 40 Hz, so it contains a true crest. The input
    // window sits 221 samples earlier to undo the look-ahead, and even the first one (from n / 2 +
    // 1984) lies wholly in the quiet half. The maximum is taken because the boost changes over
    // time.
    for (size_t i = (size_t) n / 2 + 2205; i < (size_t) n / 2 + 22050; i += 100)
        largestBoost = std::max (largestBoost, testsupport::peak (y, i, i + 1103) / testsupport::peak (x, i - 221, i + 1103 - 221));
    EXPECT_NEAR (gainToDecibels (largestBoost), 3.0, 0.3);

    for (double d : display)
    {
        ASSERT_GE (d, 0.0);
        ASSERT_LE (d, 3.01);
    }
}

// The points fit 20 * log10 (1 + ratio) held at 3 dB: a ratio of 0.4125 just reaches 3 dB, a ratio
// of 0.2 gives about 1.58 dB, and a ratio of 1 would give 6.02 dB but is capped.
TEST (DynamicEllipticalFilter, BoostForRatio)
{
    EXPECT_EQ (DynamicEllipticalFilter::boostForRatio (0.0), 0.0);
    EXPECT_EQ (DynamicEllipticalFilter::boostForRatio (1.0), 3.0);
    EXPECT_NEAR (DynamicEllipticalFilter::boostForRatio (decibelsToGain (3.0) - 1.0), 3.0, 1e-9);
    EXPECT_LT (DynamicEllipticalFilter::boostForRatio (0.2), 3.0);
    EXPECT_GT (DynamicEllipticalFilter::boostForRatio (0.2), 1.0);
}

namespace
{
    struct EllipticalRun
    {
        std::vector<double> mid, side, display;
    };

    EllipticalRun runElliptical (DynamicEllipticalFilter& stage, const std::vector<double>& side, const std::vector<double>& sideDry,
                                 const std::vector<double>& key, const std::vector<double>& midBefore, const std::vector<double>& mid)
    {
        EllipticalRun result;
        size_t pos = 0;
        for (size_t b = 0; pos < side.size(); ++b)
        {
            MonoBlock blocks[5];
            const int n = (int) std::min<size_t> ((size_t) stageharness::blockSizeAt (b), side.size() - pos);
            // The order here is the argument order of process(). Blocks 0 (side) and 4 (mid) are
            // rewritten in place and read back below; swapping entries would still compile but
            // feed the wrong signal to each role.
            const std::vector<double>* sources[] = { &side, &sideDry, &key, &midBefore, &mid };
            for (int k = 0; k < 5; ++k)
            {
                blocks[k].count = n;
                // Each role gets its own copy, so a caller may pass one vector for two roles, as
                // the tests do with side and mid.
                std::copy_n (sources[k]->begin() + (long) pos, n, blocks[k].samples);
            }
            stage.process (blocks[0], blocks[1], blocks[2], blocks[3], blocks[4]);
            for (int i = 0; i < n; ++i)
            {
                result.side.push_back (blocks[0].samples[i]);
                result.mid.push_back (blocks[4].samples[i]);
                result.display.push_back (stage.getDisplayValue());
            }
            pos += (size_t) n;
        }
        return result;
    }
}

TEST (DynamicEllipticalFilter, NoSideRemovedLeavesMidAlone)
{
    DynamicEllipticalFilter stage;
    stage.prepare (rate, 221);
    stage.reset();
    const auto mid = testsupport::sine (50.0, rate, 20000, 0.7);
    const auto side = testsupport::sine (80.0, rate, 20000, 0.3);
    // Side before and after filtering are the same vector, so the removed low band is zero and
    // there is nothing to give back to the mid.
    const auto out = runElliptical (stage, side, side, std::vector<double> (20000, 0.0), mid, mid);
    // (While both energies sit under their floor, right at the start, their ratio is 1 and the boost
    // swings up on a silent low band; once the mid has level only the energy floor's own ratio remains.)
    EXPECT_LT (stageharness::maxAbsDifference (out.mid, mid, 5000), 1e-5);
    // Only the side is delayed inside the stage. The mid is compared above without a shift, so its
    // delay has to happen before it gets here.
    EXPECT_EQ (stageharness::maxAbsDifference (out.side, stageharness::delayed (side, 221)), 0.0);
}

TEST (DynamicEllipticalFilter, LowBassInOneChannelComesBackThreeDbHigherInTheMiddle)
{
    // Left only: low side equals low mid; the elliptical filter removes all of the side's low band and the
    // key filter all of the mid's, so the whole mid is its low band.
    DynamicEllipticalFilter stage;
    stage.prepare (rate, 221);
    stage.reset();
    const int n = 44100;
    const auto half = testsupport::sine (40.0, rate, n, 0.5);
    const std::vector<double> nothing ((size_t) n, 0.0);
    // mid reaches the stage already delayed by the look-ahead, as the dynamic high-pass's path leaves it.
    const auto out = runElliptical (stage, nothing, half, nothing, half, stageharness::delayed (half, 221));

    // Both peaks are taken from sample 30000 on, where the sine and the smoothed boost are steady,
    // so the ratio is the settled gain.
    const double gain = testsupport::peak (out.mid, 30000) / testsupport::peak (half, 30000);
    EXPECT_NEAR (gainToDecibels (gain), 3.0, 0.05);
    // The Bessel smoother overshoots a step by a few thousandths of a dB.
    for (double d : out.display)
    {
        ASSERT_GE (d, 0.0);
        ASSERT_LE (d, 3.01);
    }
    EXPECT_NEAR (out.display.back(), 3.0, 0.05);
}

TEST (DynamicEllipticalFilter, DelaySideIsExactlyTheLookahead)
{
    DynamicEllipticalFilter stage;
    stage.prepare (48000.0, 240);
    stage.reset();
    const auto x = testsupport::sweep (20.0, 20000.0, 48000.0, 5000);
    const auto y = stageharness::runMono (x, [&] (MonoBlock& b) { stage.delaySide (b); });
    EXPECT_EQ (stageharness::maxAbsDifference (y, stageharness::delayed (x, 240)), 0.0);
}

/*
 * Runs whole stereo signals through the limiter stage at four times the base rate and checks
 * latency, transparency, the limits and the switching ramp. Most checks go through one path:
 * makeStage builds a configured stage, run feeds it in blocks, and excursionAboveCorner turns the
 * output back into the groove motion that the limits apply to. That measurement needs the original
 * input and the stage's latency, because the content below the DC block's corner bypasses limiting
 * and must be subtracted in step with the output. Mid then stands for lateral motion and side for
 * vertical motion.
 */
#include "dsp/BiquadDesign.h"
#include "dsp/StereoBiquad.h"
#include "engine/ExcursionShaping.h"
#include "engine/limiters/GrooveLimiterStage.h"
#include "tests/engine/StageHarness.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <memory>

using stageharness::Stereo;

namespace
{
    constexpr double baseRate = 44100.0;
    constexpr int factor = 4;
    constexpr double rate = baseRate * factor;
    constexpr double scale = 1.1140846016432676e-5;

    // The switches are set before prepare so that their ramps start at the target; changing one
    // afterwards starts a ramp instead, which the switching test relies on. The excursion limit
    // goes to both the variable-pitch and the fixed-pitch limiter, so a test can change the pitch
    // mode without setting limits again. Attack and release times are given at the oversampled
    // rate, and reset comes last, once everything is configured.
    std::unique_ptr<GrooveLimiterStage> makeStage (bool excursionOn, bool widthOn, double excursionLimit, double widthLimit, double attackMs = 0.0)
    {
        auto stage = std::make_unique<GrooveLimiterStage>();
        stage->setExcursionActive (excursionOn);
        stage->setWidthActive (widthOn);
        stage->prepare (baseRate, factor); // ramps snap to their targets
        stage->setExcursionScale (scale);
        stage->getExcursionLimiter().setLimit (excursionLimit);
        stage->getFixedPitchLimiter().setLimit (excursionLimit);
        stage->getWidthLimiter().setLimit (widthLimit);
        for (auto* limiter : { &stage->getExcursionLimiter(), &stage->getWidthLimiter() })
            limiter->setAttackRelease (attackMs, 100.0, rate);
        stage->getFixedPitchLimiter().setAttackRelease (attackMs, 100.0, rate);
        stage->reset();
        return stage;
    }

    Stereo run (GrooveLimiterStage& stage, const Stereo& in)
    {
        return stageharness::runStereo (in, [&] (StereoBlock& b) { stage.process (b); });
    }

    /** Groove excursion (metres) of a stage output above the DC block's corner: the delayed part below the
        corner is taken away and the rest shaped and scaled, as the limiters see it. */
    Stereo excursionAboveCorner (const Stereo& in, const Stereo& out, size_t latency)
    {
        StereoBiquad dcBlock;
        // The corner is given relative to the base rate but the filter runs on oversampled
        // samples, so it lands at 10 * 4 = 40 Hz. This must match the stage's own DC block, or the
        // subtraction below leaves a remainder that counts as excursion.
        dcBlock.copyCoefficients (designHighPassBiquad (10.0 / baseRate, 0.7071067811865476));
        const auto blocked = stageharness::runStereo (in, [&] (StereoBlock& b) { dcBlock.processStereoBlock (b); });
        StereoBiquad shaper;
        shaper.copyCoefficients (ExcursionShaping::designShaper (rate));

        Stereo aboveCorner (out.size());
        for (size_t i = 0; i < out.size(); ++i)
        {
            // The index is unsigned, so i - latency would wrap for the first frames. They use
            // index 0 and subtract nothing, as no delayed input has come out yet.
            const size_t j = i >= latency ? i - latency : 0;
            // Input minus its high-passed copy is exactly the part the DC block removed.
            const double belowL = i >= latency ? in.left[j] - blocked.left[j] : 0.0;
            const double belowR = i >= latency ? in.right[j] - blocked.right[j] : 0.0;
            aboveCorner.left[i] = out.left[i] - belowL;
            aboveCorner.right[i] = out.right[i] - belowR;
        }

        auto e = stageharness::runStereo (aboveCorner, [&] (StereoBlock& b) { shaper.processStereoBlock (b); });
        for (size_t i = 0; i < e.size(); ++i)
        {
            e.left[i] *= scale;
            e.right[i] *= scale;
        }
        return e;
    }

    // Equal channels leave side at zero, so only the excursion limit can act; the antiphase signal
    // below leaves mid at zero and exercises the width limit.
    Stereo mono (const std::vector<double>& x) { return Stereo (x, x); }
    Stereo antiphase (const std::vector<double>& x)
    {
        Stereo s (x, x);
        for (auto& v : s.right)
            v = -v;
        return s;
    }
}

TEST (GrooveLimiterStage, BothSwitchesOffDelaysByTheLookaheadWithoutDcBlock)
{
    auto stage = makeStage (false, false, 10e-6, 10e-6);
    // One millisecond at 176400 Hz is 176.4 samples, rounded up to 177.
    EXPECT_EQ (stage->getLatencySamples(), 177);

    Stereo in (testsupport::sine (100.0, rate, 5000, 0.9), testsupport::sine (3.0, rate, 5000, 0.5));
    for (auto& v : in.right)
        v += 0.25; // DC passes too
    const auto out = run (*stage, in);
    // The tolerance is zero because this path may only delay: a filter or a split and sum of the
    // bands would already change the last bits.
    EXPECT_EQ (stageharness::maxAbsDifference (out.left, stageharness::delayed (in.left, 177)), 0.0);
    EXPECT_EQ (stageharness::maxAbsDifference (out.right, stageharness::delayed (in.right, 177)), 0.0);
}

TEST (GrooveLimiterStage, BelowTheLimitsTheBandsSumBackToTheDelayedInput)
{
    // At this scale a limit of 1e-3 is reached at a shaped value of about 90, and the 150e-6 hard
    // limit at about 13.5.
    auto stage = makeStage (true, true, 1e-3, 1e-3);
    const size_t n = 60000;
    const Stereo in (testsupport::sweep (20.0, 20000.0, rate, (int) n, 0.5), testsupport::sweep (5.0, 15000.0, rate, (int) n, 0.3));
    const auto out = run (*stage, in);
    const auto latency = (size_t) stage->getLatencySamples();
    // The three-band split adds up to its input within about -110 dB.
    EXPECT_LT (stageharness::maxAbsDifference (out.left, stageharness::delayed (in.left, latency)), 5e-6);
    EXPECT_LT (stageharness::maxAbsDifference (out.right, stageharness::delayed (in.right, latency)), 5e-6);
}

TEST (GrooveLimiterStage, ExcursionAndWidthStayUnderTheirLimits)
{
    const size_t n = 70000;
    // A limit of 1.0 is a whole metre and stays out of reach, so the mono cases test excursion
    // alone and the antiphase cases width alone. The left-only sweep drives both limiters at once.
    struct Case { const char* name; Stereo signal; double excursionLimit, widthLimit; };
    const Case cases[] = {
        { "full-scale 100 Hz mono", mono (testsupport::sine (100.0, rate, (int) n)), 10e-6, 1.0 },
        { "full-scale 10 kHz mono", mono (testsupport::sine (10000.0, rate, (int) n)), 2e-6, 1.0 },
        { "bursts mono", mono (stageharness::bursts (250.0, rate, n, 1.0, 3000, 6000)), 8e-6, 1.0 },
        { "sweep mono", mono (testsupport::sweep (50.0, 15000.0, rate, (int) n)), 6e-6, 1.0 },
        { "full-scale 100 Hz antiphase", antiphase (testsupport::sine (100.0, rate, (int) n)), 1.0, 10e-6 },
        { "bursts antiphase", antiphase (stageharness::bursts (1200.0, rate, n, 1.0, 1500, 4000)), 1.0, 3e-6 },
        { "sweep left only", Stereo (testsupport::sweep (60.0, 12000.0, rate, (int) n), std::vector<double> (n, 0.0)), 5e-6, 4e-6 },
    };

    for (const auto& c : cases)
    {
        // A new stage for each case keeps filter, delay and gain state from leaking into the next
        // one.
        auto stage = makeStage (true, true, c.excursionLimit, c.widthLimit);
        const auto out = run (*stage, c.signal);
        const auto e = excursionAboveCorner (c.signal, out, (size_t) stage->getLatencySamples());

        const double lateral = testsupport::peak (e.mid());
        const double vertical = testsupport::peak (e.side());
        EXPECT_LE (lateral, c.excursionLimit * (1.0 + 1e-6)) << c.name;
        EXPECT_LE (vertical, c.widthLimit * (1.0 + 1e-6)) << c.name;
        // The larger ratio belongs to the limit under test: for the 100 Hz mono case the lateral
        // peak must exceed 0.9 * 10e-6 = 9e-6, while the vertical ratio is near zero.
        EXPECT_GT (std::max (lateral / c.excursionLimit, vertical / c.widthLimit), 0.9) << c.name; // limited, not muted
    }
}

TEST (GrooveLimiterStage, AbsoluteLimitHoldsWithSlowAttack)
{
    // Limits of 1.0 never act and a 30 ms attack is too slow to catch the bursts, so only the hard
    // limit of 150e-6 can hold the output.
    auto stage = makeStage (true, true, 1.0, 1.0, 30.0);
    // This replaces the scale set by makeStage with one about nine times larger.
    // excursionAboveCorner multiplies by the fixed constant, so the measurement is written out
    // again here with 1e-4 applied to the peaks.
    stage->setExcursionScale (1e-4);
    const size_t n = 50000;
    const Stereo in (stageharness::bursts (100.0, rate, n, 1.0, 6000, 6000), stageharness::bursts (700.0, rate, n, 1.0, 2000, 3000));
    const auto out = run (*stage, in);

    // Measured at the calibrated scale.
    StereoBiquad dcBlock, shaper;
    dcBlock.copyCoefficients (designHighPassBiquad (10.0 / baseRate, 0.7071067811865476));
    shaper.copyCoefficients (ExcursionShaping::designShaper (rate));
    const auto latency = (size_t) stage->getLatencySamples();
    const auto blocked = stageharness::runStereo (in, [&] (StereoBlock& b) { dcBlock.processStereoBlock (b); });
    Stereo above (n);
    // Frames before the latency stay zero and are left out of the measurement, which also keeps
    // the unsigned index from wrapping.
    for (size_t i = latency; i < n; ++i)
    {
        above.left[i] = out.left[i] - (in.left[i - latency] - blocked.left[i - latency]);
        above.right[i] = out.right[i] - (in.right[i - latency] - blocked.right[i - latency]);
    }
    const auto e = stageharness::runStereo (above, [&] (StereoBlock& b) { shaper.processStereoBlock (b); });
    // In shaped units the bound is 150e-6 / 1e-4 = 1.5.
    EXPECT_LE (testsupport::peak (e.mid()) * 1e-4, 150e-6 * (1.0 + 1e-6));
    EXPECT_LE (testsupport::peak (e.side()) * 1e-4, 150e-6 * (1.0 + 1e-6));
}

TEST (GrooveLimiterStage, FixedPitchLimitsEachGrooveWall)
{
    const size_t n = 50000;
    const Stereo leftOnly (testsupport::sine (200.0, rate, (int) n), std::vector<double> (n, 0.0));
    const double limit = 5e-6;

    auto variable = makeStage (true, true, limit, 1.0);
    const auto e1 = excursionAboveCorner (leftOnly, run (*variable, leftOnly), (size_t) variable->getLatencySamples());

    auto fixed = makeStage (true, true, limit, 1.0);
    // The only difference from the stage above; makeStage already gave the fixed-pitch limiter the
    // same limit.
    fixed->setFixedPitch (100e-6);
    const auto e2 = excursionAboveCorner (leftOnly, run (*fixed, leftOnly), (size_t) fixed->getLatencySamples());

    // Variable pitch bounds the lateral (mid) motion: the left wall alone moves twice as far.
    EXPECT_LE (testsupport::peak (e1.mid()), limit * (1.0 + 1e-6));
    // Asks for a left peak above 1.8 * 5e-6 = 9e-6 while mid is held to 5e-6, which shows that
    // this mode does not bound the wall itself.
    EXPECT_GT (testsupport::peak (e1.left), 1.8 * limit);
    // Fixed pitch bounds each wall, so width gains follow the wall's gains too.
    EXPECT_LE (testsupport::peak (e2.left), limit * (1.0 + 1e-6));
    EXPECT_GT (testsupport::peak (e2.left), 0.9 * limit);
}

TEST (GrooveLimiterStage, SwitchingOnRampsTheGainsLinearly)
{
    const size_t n = 20000;
    const auto in = mono (testsupport::sine (150.0, rate, (int) n));
    const double limit = 5e-6;

    auto on = makeStage (true, true, limit, 1.0);
    const auto eOn = excursionAboveCorner (in, run (*on, in), (size_t) on->getLatencySamples());

    // Width keeps the stage running; excursion starts fully off and is switched on before the first block.
    auto ramping = makeStage (false, true, limit, 1.0);
    ramping->setExcursionActive (true);
    const auto eRamp = excursionAboveCorner (in, run (*ramping, in), (size_t) ramping->getLatencySamples());

    // Has the switches the ramping stage started with, so it gives the x = 0 end of the mix and
    // the stage that was on throughout gives the x = 1 end.
    auto off = makeStage (false, true, limit, 1.0);
    const auto eOff = excursionAboveCorner (in, run (*off, in), (size_t) off->getLatencySamples());

    const auto length = (size_t) ramping->getExcursionRamp().getLength();
    // 50 ms at 176400 Hz. The assertion stops the test on a wrong length, since the mix below
    // divides by it.
    ASSERT_EQ (length, 8820u);
    const auto onMid = eOn.mid(), offMid = eOff.mid(), rampMid = eRamp.mid();
    double worst = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        // The gains of frame i are mixed with the ramp's position before its step and meet the bands
        // delayed to the same frame.
        const double x = std::min (1.0, (double) i / (double) length);
        worst = std::max (worst, std::abs (rampMid[i] - (x * onMid[i] + (1.0 - x) * offMid[i])));
    }
    EXPECT_LT (worst, 1e-3 * limit);
    // The 20000 frames run well past the 8820 of the ramp, so it has to be finished.
    EXPECT_TRUE (ramping->getExcursionRamp().isFullyOn());
}

TEST (GrooveLimiterStage, ContentBelowTheCornerPassesUnlimited)
{
    auto stage = makeStage (true, true, 1e-6, 1e-6);
    const size_t n = 80000;
    // 4 Hz, an octave and more under the 40 Hz corner at 4x: the small residue the DC block lets through
    // is all that the limiters see.
    const Stereo in (testsupport::sine (4.0, rate, (int) n, 0.2), testsupport::sine (4.0, rate, (int) n, 0.1, 1.0));
    const auto out = run (*stage, in);
    const auto latency = (size_t) stage->getLatencySamples();
    // A second-order high-pass lets through about (4 / 40)^2 = 1 percent at a tenth of its corner.
    // Even if the limiters removed all of that, the steady error would fit within the 2 percent
    // allowed.
    EXPECT_LT (stageharness::maxAbsDifference (out.left, stageharness::delayed (in.left, latency)), 0.02 * 0.2);
    EXPECT_LT (stageharness::maxAbsDifference (out.right, stageharness::delayed (in.right, latency)), 0.02 * 0.1);
}

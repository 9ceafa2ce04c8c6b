/*
 * Tests a linear-phase stereo low-pass with a fixed form and a dynamic form that blends between
 * the filtered and the delayed dry signal. The kernel is checked in the frequency domain, while
 * the rest runs audio through the filter in blocks. Both forms share one latency, 144 samples at
 * 48 kHz, so switching between them keeps the signal aligned. Cutoff and slope only take effect
 * through design and then buildPhaseKernel, and a reset clears the signal but not the kernel.
 */
#include "engine/preprocessor/VelocityLowPass.h"
#include "tests/support/AllocationCounter.h"
#include "tests/engine/StageHarness.h"
#include "tests/support/TestSupport.h"

#include <cmath>

using stageharness::Stereo;

namespace
{
    constexpr double rate = 48000.0;

    // Keeps the filter's state between calls, which the display test relies on to continue from
    // loud programme into silence.
    Stereo run (VelocityLowPass& filter, const Stereo& x)
    {
        return stageharness::runStereo (x, [&] (StereoBlock& b) { filter.process (b); });
    }

    // The order matters: the cutoff is set as a fraction of the sample rate after prepare, the
    // sections are designed from it, and the kernel is built from those. The reset comes last so
    // that audio starts from silence.
    void makeFilter (VelocityLowPass& filter, double cornerHz, int slope)
    {
        filter.prepare (rate);
        filter.setCutoff (cornerHz / rate, slope);
        filter.design();
        filter.buildPhaseKernel();
        filter.reset();
    }
}

TEST (VelocityLowPass, KernelSpectrumIsTheButterworthMagnitude)
{
    // Filter order for each slope index, in table order.
    const int orders[] = { 1, 2, 3, 4, 8, 12 };
    for (int slope = 0; slope < VelocityLowPass::numSlopes; ++slope)
    {
        SCOPED_TRACE (slope);
        VelocityLowPass filter;
        makeFilter (filter, 6000.0, slope);

        const int n = filter.getKernelLength();
        const double* s = filter.getKernelSpectrum();
        EXPECT_EQ (s[0], 1.0);
        for (int k = 1; k <= n / 2; ++k)
        {
            const double f = (double) k / n * rate;
            // The kernel holds the magnitude itself, not its square. With 96 bins at 48 kHz, bin
            // 12 is 6000 Hz, the corner, and gives 1 / sqrt (2) = 0.7071 for each order.
            const double butterworth = 1.0 / std::sqrt (1.0 + std::pow (f / 6000.0, 2.0 * orders[slope]));
            // The Nyquist bin is real and stored in s[1], the slot beside DC; the other bins are
            // real and imaginary pairs. The imaginary parts must be exactly zero, since the kernel
            // is to add no phase.
            const double bin = k == n / 2 ? s[1] : s[2 * k];
            ASSERT_NEAR (bin, butterworth, 1e-12) << k;
            if (k < n / 2)
            {
                ASSERT_EQ (s[2 * k + 1], 0.0);
            }
        }
    }
}

TEST (VelocityLowPass, LinearPhaseWithItsReportedLatency)
{
    VelocityLowPass filter;
    makeFilter (filter, 8000.0, 3);
    const int latency = filter.getLatencySamples();
    ASSERT_EQ (latency, 144);

    const auto x = testsupport::impulse (400);
    const auto y = run (filter, Stereo (x, x));
    double peak = 0.0, asymmetry = 0.0;
    // 48 is half the kernel length of 96, so the loop covers one side of the response from its
    // centre outwards.
    for (int k = 0; k < 48; ++k)
    {
        peak = std::max (peak, std::abs (y.left[(size_t) (latency + k)]));
        asymmetry = std::max (asymmetry, std::abs (y.left[(size_t) (latency + k)] - y.left[(size_t) (latency - k)]));
    }
    EXPECT_EQ (peak, std::abs (y.left[(size_t) latency]));
    EXPECT_LT (asymmetry, 1e-12);
    EXPECT_EQ (stageharness::maxAbsDifference (y.left, y.right), 0.0);

    // Pass band at full level, the corner near -3 dB (the 2 ms Hann-windowed kernel smooths the knee).
    filter.reset();
    // The two channels carry different tones, so one run checks the pass band on the left and the
    // corner on the right.
    const auto low = run (filter, Stereo (testsupport::sine (500.0, rate, 8000), testsupport::sine (8000.0, rate, 8000)));
    EXPECT_NEAR (testsupport::peak (low.left, 2000), 1.0, 0.01);
    EXPECT_NEAR (20.0 * std::log10 (testsupport::peak (low.right, 2000)), -3.0, 1.5);
}

TEST (VelocityLowPass, UncalibratedDynamicFormPassesTheDelayedDrySignal)
{
    VelocityLowPass filter;
    makeFilter (filter, 2000.0, 5);
    // No calibration has been set, so the dynamic form must stay fully dry, even for a loud 15 kHz
    // tone far above the 2 kHz corner.
    filter.setDynamic (true);
    const Stereo x (testsupport::sweep (50.0, 20000.0, rate, 20000, 0.9), testsupport::sine (15000.0, rate, 20000, 0.9));
    const auto y = run (filter, x);
    EXPECT_LT (stageharness::maxAbsDifference (y.left, stageharness::delayed (x.left, 144)), 1e-15);
    EXPECT_LT (stageharness::maxAbsDifference (y.right, stageharness::delayed (x.right, 144)), 1e-15);
}

// The dry weight is 1 up to 0.25 / sqrt (2) = 0.177 and 0 from 0.35 / sqrt (2) = 0.247. Halfway
// between, at 0.212, it is 0.5.
TEST (VelocityLowPass, DryWeightCurve)
{
    EXPECT_EQ (VelocityLowPass::dryWeightFor (0.0), 1.0);
    EXPECT_EQ (VelocityLowPass::dryWeightFor (0.25 / std::sqrt (2.0)), 1.0);
    EXPECT_NEAR (VelocityLowPass::dryWeightFor (0.3 / std::sqrt (2.0)), 0.5, 1e-12);
    EXPECT_NEAR (VelocityLowPass::dryWeightFor (0.35 / std::sqrt (2.0)), 0.0, 1e-12);
    EXPECT_EQ (VelocityLowPass::dryWeightFor (5.0), 0.0);
}

TEST (VelocityLowPass, FastProgrammeBringsTheFilterInAndTheDisplayRecoversInOneAndAHalfSeconds)
{
    VelocityLowPass filter;
    makeFilter (filter, 3000.0, 3);
    filter.setCalibration (1e-4, 1.0, 1.0); // a full-scale 1 kHz tone cuts at 0.63 m/s
    filter.setDynamic (true);

    const int n = 24000;
    const auto loud = run (filter, Stereo (testsupport::sine (10000.0, rate, n), testsupport::sine (10000.0, rate, n)));
    EXPECT_EQ (filter.getDisplayValue(), 0.0);
    EXPECT_LT (testsupport::peak (loud.left, 12000), 0.1); // 10 kHz far above a 3 kHz corner: filtered

    // Silence: the weight jumps back to 1 and the display follows with its 1.5 s one-pole.
    run (filter, Stereo (std::vector<double> (2400, 0.0), std::vector<double> (2400, 0.0)));
    const double early = filter.getDisplayValue();
    // Adds the rest of 1.5 s: 72000 - 2400 = 69600 samples, with no reset in between. The display
    // then stands at 0.99, so the 1.5 s is the time to cover 99 % of the way, not the usual 63 %.
    run (filter, Stereo (std::vector<double> ((size_t) (1.5 * rate) - 2400, 0.0), std::vector<double> ((size_t) (1.5 * rate) - 2400, 0.0)));
    EXPECT_LT (early, 0.5);
    EXPECT_NEAR (filter.getDisplayValue(), 0.99, 0.002);
}

TEST (VelocityLowPass, SwitchingToDynamicMidProgrammeDoesNotJump)
{
    // A quiet programme: the dynamic form passes it dry, so the output changes from the filtered to the
    // delayed dry signal at the switch; with the dry ring kept current there is no gap or old history.
    VelocityLowPass filter;
    makeFilter (filter, 20000.0, 4);
    filter.setCalibration (1e-6, 1.0, 1.0);
    const auto x = testsupport::sine (440.0, rate, 8000, 0.5);

    Stereo out (x.size());
    size_t pos = 0;
    for (size_t b = 0; pos < x.size(); ++b)
    {
        // With blocks of 32, sample 4000 is exactly the start of block 125. The call is repeated
        // for each later block, so setting the same mode again must not disturb the signal.
        if (pos >= 4000)
            filter.setDynamic (true);
        StereoBlock block;
        block.count = (int) std::min<size_t> (32, x.size() - pos);
        for (int i = 0; i < block.count; ++i)
            block.frames[i] = StereoFrame::broadcast (x[pos + (size_t) i]);
        filter.process (block);
        for (int i = 0; i < block.count; ++i)
            out.left[pos + (size_t) i] = block.frames[i].left;
        pos += (size_t) block.count;
    }

    const auto expected = stageharness::delayed (x, 144);
    // Sample 300 lies well past the 144 samples of latency, so the start of the sine is not
    // mistaken for a jump. One tolerance covers the filtered part and the dry part.
    EXPECT_LT (stageharness::maxAbsDifference (out.left, expected, 300), 0.01);
    double largestStep = 0.0;
    for (size_t i = 300; i < out.size(); ++i)
        largestStep = std::max (largestStep, std::abs (out.left[i] - out.left[i - 1]));
    EXPECT_LT (largestStep, 0.03); // a 440 Hz sine of 0.5 moves at most 0.029 per sample
}

TEST (VelocityLowPass, ResetClearsSignalButKeepsTheKernel)
{
    VelocityLowPass filter;
    makeFilter (filter, 5000.0, 2);
    const Stereo x (testsupport::sweep (100.0, 20000.0, rate, 6000), testsupport::sweep (100.0, 20000.0, rate, 6000));
    const auto first = run (filter, x);
    // No redesign follows the reset, so an identical second run shows both that the history is
    // gone and that the kernel is still there.
    filter.reset();
    EXPECT_EQ (stageharness::maxAbsDifference (run (filter, x).left, first.left), 0.0);
}

TEST (VelocityLowPass, SlopeOutsideTheTableKeepsTheSectionsAndRedesignDoesNotAllocate)
{
    VelocityLowPass filter;
    makeFilter (filter, 5000.0, 4);
    // The sections are probed as an analogue response, in radians per second, and not as a
    // fraction of the sample rate.
    const auto before = filter.getSections().responseAt (2.0 * M_PI * 7000.0);

    ScopedAllocationCount allocations;
    // Index 6 is one past the last of the six slopes. The following design must leave the old
    // sections as they were, without moving them to 9 kHz.
    filter.setCutoff (9000.0 / rate, 6);
    filter.design();
    EXPECT_EQ (filter.getSections().responseAt (2.0 * M_PI * 7000.0), before);
    for (int slope = 0; slope < VelocityLowPass::numSlopes; ++slope)
    {
        filter.setCutoff (9000.0 / rate, slope);
        filter.design();
        filter.buildPhaseKernel();
    }
    // ASan and TSan replace malloc, so nothing is counted in those builds; the normal build checks it.
    if (! ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "allocations are not counted under sanitizers";
    EXPECT_EQ (allocations.get(), 0u);
}

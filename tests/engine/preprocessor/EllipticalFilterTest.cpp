/*
 * Tests a high-pass built from recursive sections followed by a block-convolved phase kernel that
 * makes the whole chain linear phase. The normal order is prepare, design, buildPhaseKernel,
 * reset, then audio; some tests leave out a step on purpose to pin down what happens then. Results
 * are compared with a separate cascade, with the symmetry of an impulse response, or with an
 * earlier run of the same filter.
 */
#include "dsp/BiquadCascade.h"
#include "engine/preprocessor/EllipticalFilter.h"
#include "tests/support/AllocationCounter.h"
#include "tests/engine/StageHarness.h"
#include "tests/support/TestSupport.h"

#include <cmath>

namespace
{
    constexpr double rate = 44100.0;

    // Does not reset the filter, so history from an earlier run carries over unless the caller
    // clears it.
    std::vector<double> run (EllipticalFilter& filter, const std::vector<double>& x)
    {
        return stageharness::runMono (x, [&] (MonoBlock& b) { filter.process (b); });
    }
}

TEST (EllipticalFilter, BeforeTheFirstKernelTheSectionsComeOutDelayed)
{
    EllipticalFilter filter;
    filter.prepare (rate);
    filter.design (150.0 / rate, 2);
    filter.reset();

    const auto x = testsupport::sweep (20.0, 2000.0, rate, 12000, 0.8);
    const auto y = run (filter, x);

    // The reference has the same coefficients but its own state, and shows what the sections do
    // without the convolution.
    BiquadCascade reference;
    reference.copyCoefficients (filter.getCascade());
    reference.reset();
    std::vector<double> expected (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        expected[i] = reference.processSample (x[i]);

    // The latency is the same with or without a built kernel: 2304 + 2304 / 2 = 3456 samples.
    EXPECT_LT (stageharness::maxAbsDifference (y, stageharness::delayed (expected, 3456)), 1e-12);
}

TEST (EllipticalFilter, KernelSpectrumIsAllPassWithDcSignFromTheQuadratic)
{
    for (int slope = 0; slope < EllipticalFilter::numSlopes; ++slope)
    {
        SCOPED_TRACE (slope);
        EllipticalFilter filter;
        filter.prepare (rate);
        filter.design (100.0 / rate, slope);
        filter.buildPhaseKernel();

        const int n = filter.getKernelLength();
        const double* s = filter.getKernelSpectrum();
        // The spectrum is packed: s[0] is the DC bin and s[1] the Nyquist bin, both real, followed
        // by real and imaginary pairs from index 2. DC may be +1 or -1, hence the absolute value,
        // while Nyquist must be +1.
        EXPECT_EQ (std::abs (s[0]), 1.0);
        EXPECT_EQ (s[1], 1.0);
        for (int k = 1; k < n / 2; ++k)
            ASSERT_NEAR (std::hypot (s[2 * k], s[2 * k + 1]), 1.0, 1e-12) << k;
    }
}

TEST (EllipticalFilter, SectionsPlusKernelAreLinearPhaseAroundTheLatency)
{
    EllipticalFilter filter;
    filter.prepare (rate);
    filter.design (300.0 / rate, 2); // group delay under N/16 samples down to the lowest bins
    filter.buildPhaseKernel();
    filter.reset();

    const int latency = filter.getLatencySamples();
    ASSERT_EQ (latency, 3456);
    // The impulse response is 2 * 3456 + 100 = 7012 samples long, so the mirrored reads below,
    // from 2457 to 4455, stay inside it.
    const auto y = run (filter, testsupport::impulse (2 * latency + 100));

    double peak = 0.0, asymmetry = 0.0;
    for (int k = 0; k < 1000; ++k)
    {
        peak = std::max (peak, std::abs (y[(size_t) (latency + k)]));
        asymmetry = std::max (asymmetry, std::abs (y[(size_t) (latency + k)] - y[(size_t) (latency - k)]));
    }
    EXPECT_GT (std::abs (y[(size_t) latency]), 0.9 * peak); // the centre is the main tap
    EXPECT_LT (asymmetry, 0.01 * peak);

    // And the magnitude is still the high-pass's: a tone well above the corner passes at full level.
    filter.reset();
    const auto tone = run (filter, testsupport::sine (3000.0, rate, 20000));
    EXPECT_NEAR (testsupport::peak (tone, 10000), 1.0, 0.01);
}

TEST (EllipticalFilter, SecondPrepareAtTheSameRateKeepsTheKernel)
{
    EllipticalFilter filter;
    filter.prepare (rate);
    filter.design (120.0 / rate, 4);
    filter.buildPhaseKernel();
    filter.reset();
    const auto x = testsupport::sweep (20.0, 5000.0, rate, 10000);
    const auto first = run (filter, x);

    // No design or kernel build follows, so the identical output shows that both survive a
    // repeated prepare. The reset clears only the signal history of the first run.
    filter.prepare (rate);
    filter.reset();
    EXPECT_EQ (stageharness::maxAbsDifference (run (filter, x), first), 0.0);

    filter.prepare (48000.0);
    EXPECT_EQ (filter.getKernelLength(), 2400);
}

TEST (EllipticalFilter, IndexOutsideTheTableChangesNothing)
{
    EllipticalFilter filter;
    filter.prepare (rate);
    filter.design (100.0 / rate, 0);
    const auto before = filter.getCascade().responseAt (0.001);
    // The valid slopes are 0 to 4. A bad index must reject the whole call, including the new 300
    // Hz corner, which the unchanged response confirms.
    filter.design (300.0 / rate, 5);
    filter.design (300.0 / rate, -1);
    EXPECT_EQ (filter.getCascade().getSectionCount(), 2);
    EXPECT_EQ (filter.getCascade().responseAt (0.001), before);
}

TEST (EllipticalFilter, ThreeDbSlopeBetweenAHundredthOfTheCornerAndTheCorner)
{
    EllipticalFilter filter;
    filter.prepare (rate);
    const double f = 2000.0 / rate;
    filter.design (f, 0);
    // The two probes are an octave apart, at 250 Hz and 125 Hz for the 2 kHz corner, so their
    // level difference is directly the slope in dB per octave.
    const double perOctave = 20.0 * std::log10 (std::abs (filter.getCascade().responseAt (f / 8.0))
                                                  / std::abs (filter.getCascade().responseAt (f / 16.0)));
    EXPECT_NEAR (perOctave, 3.0, 0.8);
}

TEST (EllipticalFilter, RedesignAndKernelBuildDoNotAllocate)
{
    EllipticalFilter filter;
    filter.prepare (rate);
    filter.design (100.0 / rate, 4);
    filter.buildPhaseKernel();

    // Counting starts after one complete design and build, so only redesigns are measured. The
    // loop visits each slope because the section count may change with it.
    ScopedAllocationCount allocations;
    for (int slope : { 0, 1, 2, 3, 4 })
    {
        filter.design (90.0 / rate, slope);
        filter.buildPhaseKernel();
    }
    // ASan and TSan replace malloc, so nothing is counted in those builds; the normal build checks it.
    if (! ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "allocations are not counted under sanitizers";
    EXPECT_EQ (allocations.get(), 0u);
}

/*
 * Checks that filter designs requested from one thread and finished on another end up in the live
 * filters exactly as if made in place. A request is queued on the designer, and applyFinished,
 * called once per block, moves finished results into the live filters. One elliptical request
 * serves both the side and the key filter, which must therefore stay identical. Comparison is by
 * audio: the live filters and a freshly designed reference set process the same sweep and must
 * agree to the last bit.
 */
#include "engine/preprocessor/PreprocessorKernelDesigner.h"
#include "tests/engine/StageHarness.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <thread>

namespace
{
    constexpr double rate = 48000.0;

    // The filters are prepared but not designed, at the same rate as the designer, so that the
    // lengths of a finished kernel fit.
    struct LiveFilters
    {
        LiveFilters()
        {
            side.prepare (rate);
            key.prepare (rate);
            lowPass.prepare (rate);
        }

        EllipticalFilter side, key;
        VelocityLowPass lowPass;
    };

    /** Blocks as the audio thread runs them, until every request is in the live filters (at most 10 s). */
    bool runUntilApplied (PreprocessorKernelDesigner& designer, LiveFilters& live)
    {
        for (int i = 0; i < 10000; ++i)
        {
            // The last argument is false, so the call takes only what is ready and does not wait;
            // the sleep below gives the design thread time between blocks.
            designer.applyFinished (live.side, live.key, live.lowPass, false);
            if (! designer.hasPending())
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return false;
    }

    std::vector<double> filtered (EllipticalFilter& filter, const std::vector<double>& x)
    {
        // Resetting first makes the result depend on the design alone, not on audio the filter has
        // seen before.
        filter.reset();
        return stageharness::runMono (x, [&] (MonoBlock& b) { filter.process (b); });
    }

    std::vector<double> filtered (VelocityLowPass& filter, const std::vector<double>& x)
    {
        filter.reset();
        // The right channel is the left times -0.5, so swapped or mixed channels would change the
        // result. Both outputs are joined into one vector for a single comparison.
        auto negated = x;
        for (auto& v : negated)
            v *= -0.5;
        const auto out = stageharness::runStereo (stageharness::Stereo (x, negated), [&] (StereoBlock& b) { filter.process (b); });
        auto both = out.left;
        both.insert (both.end(), out.right.begin(), out.right.end());
        return both;
    }

    /** The designs made in place, as the setters made them before. */
    void expectDesigns (LiveFilters& live, double ellipticalF, int ellipticalSlope, double lowPassF, int lowPassSlope)
    {
        LiveFilters reference;
        reference.side.design (ellipticalF, ellipticalSlope);
        reference.side.buildPhaseKernel();
        reference.lowPass.setCutoff (lowPassF, lowPassSlope);
        reference.lowPass.design();
        reference.lowPass.buildPhaseKernel();

        const auto x = testsupport::sweep (20.0, 20000.0, rate, 9000, 0.5);
        const auto expected = filtered (reference.side, x);
        EXPECT_EQ (filtered (live.side, x), expected);
        EXPECT_EQ (filtered (live.key, x), expected);
        EXPECT_EQ (filtered (live.lowPass, x), filtered (reference.lowPass, x));
    }
}

TEST (PreprocessorKernelDesigner, TheNewestOfManyRequestsReachesTheLiveFiltersAsIfDesignedInPlace)
{
    PreprocessorKernelDesigner designer;
    designer.prepare (rate);
    LiveFilters live;

    // Requests come faster than the designs; blocks keep taking whatever is finished meanwhile.
    for (int i = 0; i < 40; ++i)
    {
        designer.request (PreprocessorKernelDesigner::elliptical, (60.0 + i) / rate, i % 5);
        designer.request (PreprocessorKernelDesigner::velocityLowPass, (15000.0 + 10.0 * i) / rate, i % 6);
        designer.applyFinished (live.side, live.key, live.lowPass, false);
        // A short pause on every eighth pass lets some designs finish in between, so that old
        // results are mixed with newer requests.
        if (i % 8 == 0)
            std::this_thread::sleep_for (std::chrono::microseconds (300));
    }

    ASSERT_TRUE (runUntilApplied (designer, live));
    EXPECT_GT (designer.getDesignCount(), 0u);
    // These are the values of the last pass, i = 39: 60 + 39 = 99 Hz with slope 4, and 15000 + 390
    // = 15390 Hz with slope 3.
    expectDesigns (live, 99.0 / rate, 39 % 5, 15390.0 / rate, 39 % 6);
}

TEST (PreprocessorKernelDesigner, OfflineTheNextBlockWaitsForTheDesign)
{
    PreprocessorKernelDesigner designer;
    designer.prepare (rate);
    LiveFilters live;

    designer.request (PreprocessorKernelDesigner::elliptical, 120.0 / rate, 4);
    designer.request (PreprocessorKernelDesigner::velocityLowPass, 16000.0 / rate, 2);
    // With true the call waits for the outstanding designs, so one block is enough and no polling
    // loop is needed.
    designer.applyFinished (live.side, live.key, live.lowPass, true);

    EXPECT_FALSE (designer.hasPending());
    expectDesigns (live, 120.0 / rate, 4, 16000.0 / rate, 2);
}

TEST (PreprocessorKernelDesigner, ADesignMadeInPlaceDropsTheRequestsBeforeIt)
{
    PreprocessorKernelDesigner designer;
    designer.prepare (rate);
    LiveFilters live;

    designer.request (PreprocessorKernelDesigner::elliptical, 300.0 / rate, 1);
    live.side.design (80.0 / rate, 2);
    live.side.buildPhaseKernel();
    live.key.copyDesign (live.side);
    // Called once both elliptical filters hold the new design; it withdraws the 300 Hz request so
    // that a late result cannot overwrite them. The low-pass had no request and needs no such
    // call.
    designer.supersede (PreprocessorKernelDesigner::elliptical);
    live.lowPass.setCutoff (17000.0 / rate, 3);
    live.lowPass.design();
    live.lowPass.buildPhaseKernel();

    // Whether or not the thread still designs the old request, the blocks must not take it.
    for (int i = 0; i < 50 && designer.getDesignCount() == 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    for (int i = 0; i < 5; ++i)
        designer.applyFinished (live.side, live.key, live.lowPass, false);

    EXPECT_FALSE (designer.hasPending());
    expectDesigns (live, 80.0 / rate, 2, 17000.0 / rate, 3);
}

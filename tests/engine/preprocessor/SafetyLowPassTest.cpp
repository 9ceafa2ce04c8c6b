/*
 * Tests a symmetric FIR low-pass, first through its taps and its response to an impulse and tones,
 * then through its history while switched off. The second test runs two filters side by side and
 * expects exact agreement after one of them changes from feeding to filtering.
 */
#include "engine/preprocessor/SafetyLowPass.h"
#include "tests/engine/StageHarness.h"
#include "tests/support/TestSupport.h"

#include <cmath>

using stageharness::Stereo;

TEST (SafetyLowPass, LinearPhaseNineteenKilohertzWithHalfItsLengthAsLatency)
{
    const double rate = 48000.0;
    SafetyLowPass filter;
    filter.prepare (rate);
    ASSERT_EQ (filter.getTapCount(), 97);
    const int latency = filter.getLatencySamples();
    ASSERT_EQ (latency, 48);

    const auto taps = SafetyLowPass::designTaps (rate);
    double sum = 0.0;
    for (size_t i = 0; i < taps.size(); ++i)
    {
        // Mirrored taps give linear phase, and their sum is the gain at DC, which must be 1.
        sum += taps[i];
        EXPECT_NEAR (taps[i], taps[taps.size() - 1 - i], 1e-15);
    }
    EXPECT_NEAR (sum, 1.0, 1e-12);

    auto run = [&] (const std::vector<double>& x)
    {
        // Clears the history so that each of the signals below starts from silence.
        filter.reset();
        return stageharness::runStereo (Stereo (x, x), [&] (StereoBlock& b) { filter.process (b); }).left;
    };

    const auto y = run (testsupport::impulse (200, 10));
    // The impulse sits at sample 10, so the centre tap, index 48 of 97, must appear at sample 58.
    EXPECT_EQ (y[(size_t) (10 + latency)], taps[(size_t) latency]); // the centre tap lands at the latency
    EXPECT_NEAR (testsupport::peak (run (testsupport::sine (1000.0, rate, 4000)), 1000), 1.0, 1e-3);
    EXPECT_LT (testsupport::peak (run (testsupport::sine (22000.0, rate, 4000)), 1000), 0.01);
}

TEST (SafetyLowPass, FedHistoryContinuesWithoutAJump)
{
    // Fed while off, the filter's output after switching on matches a filter that ran all along.
    const double rate = 44100.0;
    SafetyLowPass running, fed;
    running.prepare (rate);
    fed.prepare (rate);
    const auto x = testsupport::sweep (100.0, 15000.0, rate, 3000);

    size_t pos = 0;
    double worst = 0.0;
    for (size_t b = 0; pos < x.size(); ++b)
    {
        StereoBlock a, c;
        a.count = c.count = (int) std::min<size_t> ((size_t) stageharness::blockSizeAt (b), x.size() - pos);
        for (int i = 0; i < a.count; ++i)
            a.frames[i] = c.frames[i] = StereoFrame::broadcast (x[pos + (size_t) i]);
        running.process (a);
        // The test is made at the start of a block, so the switch falls on the first block
        // boundary at or after 1500. Up to there the second filter only stores input.
        if (pos < 1500)
        {
            fed.feedHistory (c);
        }
        else
        {
            fed.process (c);
            for (int i = 0; i < a.count; ++i)
                worst = std::max (worst, std::abs (a.frames[i].left - c.frames[i].left));
        }
        pos += (size_t) a.count;
    }
    EXPECT_EQ (worst, 0.0);
}

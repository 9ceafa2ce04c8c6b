/*
 * Drives AudioBlockPath with host-style buffers and a small callable engine, and compares the
 * output frame by frame with values worked out from the input. A case prepares the path, fills a
 * Host, and hands its buses to process along with the engine and a callback that receives
 * sub-block sizes. Between them the cases pin down the split into 32-frame pieces, the silencing
 * of bad input, the bypass crossfade and its latency match, the input trim, mono mapping, the
 * delayed preview bus and the absence of allocations.
 */
#include "product/AudioBlockPath.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/TestSupport.h"

#include <limits>

namespace
{
/** A stand-in engine: a whole-sample delay of `latency` frames times a gain. */
struct DelayEngine
{
    explicit DelayEngine (int latency) { delay.setDelay (0.0, 0.0, (std::uint32_t) latency, {}); }
    void operator() (StereoBlock& block)
    {
        delay.process (block);
        block.multiply (gain);
        ++calls;
        // Grows a vector and so may allocate, which rules this operator out wherever allocations
        // are counted.
        seen.push_back (block.count);
    }
    StereoDelayLine delay;
    double gain = 1.0;
    int calls = 0;
    std::vector<int> seen;
};

// Owns the sample buffers and keeps the pointer arrays that a bus description needs. The pointers
// refer into the vectors here, so a Host must outlive the buses taken from it.
struct Host
{
    Host (int numIn, int numOut, int frames) : in ((size_t) numIn, std::vector<double> ((size_t) frames)),
                                               out ((size_t) numOut, std::vector<double> ((size_t) frames))
    {
        for (auto& c : in) inPtr.push_back (c.data());
        for (auto& c : out) outPtr.push_back (c.data());
    }

    AudioBlockPath::Buses buses() const
    {
        AudioBlockPath::Buses b;
        b.input = inPtr.data();
        b.inputChannels = (int) inPtr.size();
        b.output = outPtr.data();
        b.outputChannels = (int) outPtr.size();
        // The frame count comes from the first input channel, so a Host needs at least one input,
        // and its other channels must be just as long.
        b.numFrames = (int) in[0].size();
        return b;
    }

    std::vector<std::vector<double>> in, out;
    std::vector<const double*> inPtr;
    std::vector<double*> outPtr;
};

// Assigning a vector may move its storage, so the channel pointer is taken again afterwards. Pass
// as many samples as the Host has frames, since the outputs keep their original size.
void fill (Host& host, int channel, const std::vector<double>& x) { host.in[(size_t) channel] = x; host.inPtr[(size_t) channel] = host.in[(size_t) channel].data(); }
}

TEST (AudioBlockPath, SplitsHostBlocksIntoSubBlocksOf32)
{
    AudioBlockPath path;
    path.prepare (48000.0, 0, false);
    DelayEngine engine (0);
    std::vector<int> after;
    Host host (2, 2, 100);
    path.process (host.buses(), engine, [&] (int n) { after.push_back (n); });
    EXPECT_EQ (after, (std::vector<int> { 32, 32, 32, 4 }));
    // The engine and the callback must see the same pieces: 100 frames give three of 32 and a
    // remainder of 4.
    EXPECT_EQ (engine.seen, after);
}

TEST (AudioBlockPath, RunawayOrNanInputSilencesItsWholeSubBlockInBothPaths)
{
    // The magnitude limit is tried at exactly 1e5 with both signs; 99999.0 further down shows that
    // the value below it still passes.
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), 1e5, -1e5, std::numeric_limits<double>::infinity() })
        for (bool bypassed : { false, true })
        {
            SCOPED_TRACE (juce::String (bad) + (bypassed ? " bypassed" : ""));
            AudioBlockPath path;
            path.prepare (48000.0, 0, bypassed);
            DelayEngine engine (0);
            Host host (2, 2, 128);
            fill (host, 0, testsupport::sine (1000.0, 48000.0, 128, 0.5));
            fill (host, 1, testsupport::sine (300.0, 48000.0, 128, 0.5));
            host.in[1][70] = bad; // sub-block 64..95, right channel only

            path.process (host.buses(), engine, [] (int) {});
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 128; ++i)
                {
                    // Both channels are expected silent although only the right one is bad. The
                    // neighbouring sub-blocks must match the input exactly, and the bad sample
                    // itself is never compared, which matters because NaN equals nothing.
                    const double expected = (i >= 64 && i < 96) ? 0.0 : host.in[(size_t) ch][(size_t) i];
                    ASSERT_EQ (host.out[(size_t) ch][(size_t) i], expected) << "channel " << ch << ", frame " << i;
                }
        }

    // Just below the limit passes unchanged.
    AudioBlockPath path;
    path.prepare (48000.0, 0, false);
    DelayEngine engine (0);
    Host host (1, 1, 32);
    host.in[0][3] = 99999.0;
    path.process (host.buses(), engine, [] (int) {});
    EXPECT_EQ (host.out[0][3], 99999.0);
}

TEST (AudioBlockPath, BypassFadesToTheInputDelayedByTheLatencyOver150ms)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int latency : { 0, 7, 1000 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, latency " + juce::String (latency));
            // Rounds to the nearest frame, as 0.15 has no exact binary form: 6615 frames at 44.1
            // kHz, 7200 at 48 kHz and 14400 at 96 kHz.
            const int fade = (int) std::floor (0.15 * rate + 0.5);
            const int total = fade + 3000;
            AudioBlockPath path;
            path.prepare (rate, latency, false);
            // The engine delays by exactly the latency but its output is silent, so the output shows the
            // crossfade gain times the delayed dry signal.
            DelayEngine engine (latency);
            engine.gain = 0.0;

            Host host (2, 2, total);
            fill (host, 0, testsupport::sine (997.0, rate, total, 0.5));
            fill (host, 1, testsupport::sine (211.0, rate, total, 0.25));
            // Switched before the first block, so the fade starts at frame 0 and the loop index
            // below is also the position in the fade.
            path.setBypassed (true);
            path.process (host.buses(), engine, [] (int) {});

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < total; ++i)
                {
                    const double delayed = i >= latency ? host.in[(size_t) ch][(size_t) (i - latency)] : 0.0;
                    // Rises linearly from 0 at frame 0 to 1 at the end of the fade and stays
                    // there. At 48 kHz, frame 3600 gives 1 - 3600 / 7200 = 0.5.
                    const double dryGain = 1.0 - (double) std::max (0, fade - i) / fade;
                    ASSERT_NEAR (host.out[(size_t) ch][(size_t) i], delayed * dryGain, 1e-12) << ch << ", " << i;
                }

            // Fully faded: the engine stops running; switching back fades the engine in again.
            EXPECT_TRUE (path.isEngineIdle());
            const int callsWhileFading = engine.calls;
            // Rounds up, because a sub-block that the fade only partly covers still needs the
            // engine: 6615 frames take 207 calls, 7200 take 225.
            EXPECT_EQ (callsWhileFading, (fade + 31) / 32);
            path.setBypassed (false);
            engine.gain = 1.0;
            // The buffer is 3000 frames longer than the fade, so this single call is enough to
            // bring the engine back completely.
            path.process (host.buses(), engine, [] (int) {});
            EXPECT_GT (engine.calls, callsWhileFading);
            EXPECT_TRUE (path.getCrossfade().isFullyOn());
        }
}

TEST (AudioBlockPath, TrimReachesOnlyTheEngineAndMonoBusesMapToTheLeftLane)
{
    AudioBlockPath path;
    path.prepare (48000.0, 0, false);
    path.setInputTrim (0.5);
    DelayEngine engine (0);
    Host mono (1, 1, 64);
    fill (mono, 0, testsupport::sine (440.0, 48000.0, 64, 0.8));
    StereoBlock lastSeen;
    // Each call overwrites the copy, so after 64 frames it holds the second sub-block, frames 32
    // to 63. That is why index 5 is compared with input frame 37 below.
    path.process (mono.buses(), [&] (StereoBlock& b) { lastSeen.copyFrom (b); b.frames[0].left += 0.0; }, [] (int) {});
    EXPECT_EQ (lastSeen.frames[5].left, lastSeen.frames[5].right) << "mono input feeds both lanes";
    EXPECT_DOUBLE_EQ (lastSeen.frames[5].left, 0.5 * mono.in[0][37]);
    EXPECT_DOUBLE_EQ (mono.out[0][37], 0.5 * mono.in[0][37]);

    // Stereo in, mono out: left only. Bypassed (resting dry): the trim does not apply.
    path.prepare (48000.0, 0, true);
    Host narrow (2, 1, 32);
    fill (narrow, 0, std::vector<double> (32, 0.25));
    fill (narrow, 1, std::vector<double> (32, -0.75));
    path.process (narrow.buses(), engine, [] (int) {});
    // An average of both channels would give -0.25 and a trimmed left channel 0.125, so 0.25 shows
    // that neither happened.
    EXPECT_EQ (narrow.out[0][10], 0.25);
}

TEST (AudioBlockPath, PreviewBusCarriesTheOutputDelayed)
{
    AudioBlockPath path;
    path.prepare (48000.0, 0, false);
    path.preparePreviewDelay (0.002, 0.001, 48000.0); // 48 frames of room for 96
    DelayEngine engine (0);
    Host host (2, 2, 200);
    fill (host, 0, testsupport::impulse (200, 10));
    fill (host, 1, testsupport::impulse (200, 20, -1.0));
    // Prefilled with 9.0 so that frames the path fails to write show up in the silence check at
    // the end.
    std::vector<std::vector<double>> preview (2, std::vector<double> (200, 9.0));
    double* previewPtr[] = { preview[0].data(), preview[1].data() };
    auto buses = host.buses();
    buses.preview = previewPtr;
    buses.previewChannels = 2;
    path.process (buses, engine, [] (int) {});
    EXPECT_EQ (host.out[0][10], 1.0);
    // The 48-frame delay moves the impulses from 10 to 58 and from 20 to 68, both across a
    // sub-block boundary.
    EXPECT_EQ (preview[0][58], 1.0);
    EXPECT_EQ (preview[1][68], -1.0);
    EXPECT_EQ (testsupport::peak (preview[0], 0, 58), 0.0);
}

TEST (AudioBlockPath, ProcessingAfterPrepareAllocatesNothing)
{
    AudioBlockPath path;
    path.prepare (96000.0, 4000, false);
    path.preparePreviewDelay (3.6, 0.9, 96000.0);
    DelayEngine engine (4000);
    Host host (2, 2, 4096);
    std::vector<std::vector<double>> preview (2, std::vector<double> (4096));
    double* previewPtr[] = { preview[0].data(), preview[1].data() };
    auto buses = host.buses();
    buses.preview = previewPtr;
    buses.previewChannels = 2;

    // Declared after the buffers, delays and engine are set up, so that only the processing loop
    // is measured.
    ScopedAllocationCount count;
    for (int b = 0; b < 20; ++b)
    {
        // Bypass is on for one block in three. Its 4096 frames are shorter than the 14400-frame
        // fade at 96 kHz, so the fade is reversed midway.
        path.setBypassed (b % 3 == 0);
        path.setInputTrim (b * 0.1);
        // Calls the delay line directly, because the engine's own operator records sizes in a
        // growing vector and would add allocations of its own.
        path.process (buses, [&] (StereoBlock& block) { engine.delay.process (block); }, [] (int) {});
    }
    // ASan and TSan replace malloc, so nothing is counted in those builds; the normal build checks it.
    if (! ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "allocations are not counted under sanitizers";
    EXPECT_EQ (count.get(), 0u);
}

/*
 * Stress-tests the transport with two looping constant sources, played while one thread pulls
 * 256-sample blocks and the test's own thread runs 40 rounds of transport calls. The audio thread
 * only counts blocks and bad samples in atomics, and the expectations read those counts after it
 * has been joined.
 */
#include "inspection/BetterAudioTransportSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

// An audio callback pulling blocks while the message thread starts, stops, seeks, swaps sources and changes
// the gain: every block is finite and within the sources' range, and nothing waits on the other thread.
namespace
{
juce::AudioBuffer<float> constantBuffer (float value, int samples)
{
    juce::AudioBuffer<float> buffer (2, samples);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, samples);
    return buffer;
}

TEST (BetterAudioTransportSourceThreads, CallbackRunsWhileTheMessageThreadMovesEverything)
{
    auto halfBuffer = constantBuffer (0.5f, 44100), negativeBuffer = constantBuffer (-0.25f, 22050);
    juce::MemoryAudioSource halves (halfBuffer, true, true);
    juce::MemoryAudioSource negatives (negativeBuffer, true, true);
    BetterAudioTransportSource transport;
    transport.setSource (&halves, 8192, 0.0, 2);
    transport.prepareToPlay (256, 44100.0);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 }, outOfRange { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 256);
        while (running)
        {
            transport.getNextAudioBlock ({ &block, 0, 256 });
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                {
                    const float v = block.getSample (ch, i);
                    // The louder source is 0.5 and the gain never exceeds 1.0, so no sample may
                    // pass 0.5; the 1e-6 allows for float rounding.
                    outOfRange += (std::isfinite (v) && std::abs (v) <= 0.5f + 1e-6f) ? 0 : 1;
                }
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    for (int round = 0; round < 40; ++round)
    {
        transport.start();
        transport.setGain (round % 3 == 0 ? 0.5f : 1.0f);
        transport.setPosition (0.01 * round);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        transport.stop();
        // Rounds 4, 14, 24 and 34 switch to the negative source at 22050 Hz; rounds 9, 19, 29 and
        // 39 switch back to the halves.
        if (round % 5 == 4)
            transport.setSource (round % 10 == 4 ? &negatives : &halves, 8192, round % 10 == 4 ? 22050.0 : 0.0, 2);
        (void) transport.getCurrentPosition();
        (void) transport.getLengthInSeconds();
    }

    // The thread uses the transport and the counters by reference, so it must be joined before
    // they go out of scope.
    running = false;
    audio.join();
    transport.setSource (nullptr);
    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (outOfRange.load(), 0);
}
}

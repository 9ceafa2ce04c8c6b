// A block that starts while another thread stands in for the audio thread (the host resuming after it
// suspended processing): skipped in real time rather than waited for, waited for offline.
#include "framework/DecibelParameter.h"
#include "framework/QuorvaneLabsAudioProcessor.h"
#include "tests/support/LockWaitCounter.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <thread>

namespace
{
struct CountingProcessor : QuorvaneLabsAudioProcessor
{
    static std::unique_ptr<ParamManager> params()
    {
        auto pm = std::make_unique<ParamManager> (1, 2, 2);
        pm->setParameter (0, std::make_unique<DecibelParameter> ("Gain", "Gain", "dB", -24.0, 24.0, 0.0, 1));
        pm->initialisePresetSlots();
        return pm;
    }

    CountingProcessor()
        : QuorvaneLabsAudioProcessor (params(), {}, BusesProperties().withInput ("In", juce::AudioChannelSet::stereo()).withOutput ("Out", juce::AudioChannelSet::stereo()), {})
    {
    }

    void parameterChanged (int) override {}

    void processBlockDouble (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&, bool) override
    {
        ++blocks;
        buffer.applyGain (2.0);
    }

    std::atomic<int> blocks { 0 };
};
}

TEST (QuorvaneLabsAudioProcessor, ABlockStartingWhileAnotherThreadStandsInIsSkippedInRealTimeAndWaitsOffline)
{
    CountingProcessor p;
    p.setPlayConfigDetails (2, 2, 48000.0, 64);
    p.prepareToPlay (48000.0, 64);

    for (bool offline : { false, true })
    {
        SCOPED_TRACE (offline ? "offline" : "real time");
        p.setNonRealtime (offline);
        const int before = p.blocks.load();
        std::atomic<bool> started { false }, done { false };
        std::size_t waits = 0;
        float firstSample = -1.0f;

        p.getStandInLock().enter(); // the editor, standing in for an audio thread that has not run
        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (2, 64);
            buffer.clear();
            buffer.setSample (0, 0, 0.25f);
            juce::MidiBuffer midi;
            ScopedLockWaitCount count;
            started = true;
            p.processBlock (buffer, midi);
            waits = count.get();
            firstSample = buffer.getSample (0, 0);
            done = true;
        });

        if (offline)
        {
            while (! started)
                std::this_thread::yield();
            EXPECT_EQ (p.blocks.load(), before) << "an offline block ran while another thread stood in";
            p.getStandInLock().exit();
            audio.join();
            EXPECT_EQ (p.blocks.load(), before + 1);
            EXPECT_FLOAT_EQ (firstSample, 0.5f);
        }
        else
        {
            audio.join(); // returns while the lock is still held
            p.getStandInLock().exit();
            EXPECT_EQ (p.blocks.load(), before) << "the block ran while another thread stood in";
            EXPECT_FLOAT_EQ (firstSample, 0.0f) << "a skipped block is silent";
            EXPECT_EQ (p.getSkippedBlockCount(), 1u) << "and counted";
            if (ScopedLockWaitCount::isAvailable())
            {
                EXPECT_EQ (waits, 0u);
            }
        }
    }
}

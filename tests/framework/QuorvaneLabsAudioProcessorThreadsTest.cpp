// A block that starts while another thread stands in for the audio thread (the host resuming after it
// suspended processing): skipped in real time rather than waited for, waited for offline; a stand-in that
// sees the block leaves the rest of its part to it.
#include "framework/DecibelParameter.h"
#include "framework/QuorvaneLabsAudioProcessor.h"
#include "tests/support/LockWaitCounter.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <time.h>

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

// A host may announce its largest block at prepare and send far smaller ones: a block that finds the stand-in
// lock held looks again for a quarter of its own period, not of the largest one's, before it is skipped. Its
// CPU time shows how long it spun (a loaded machine only makes that shorter); the thread plays a block first,
// so what a first call costs (a sanitizer's shadow pages, lazy binding) is not counted as spinning.
TEST (QuorvaneLabsAudioProcessor, ABlockWaitsForAStandInAQuarterOfItsOwnPeriod)
{
    for (const int announced : { 4096, 64 })
    {
        SCOPED_TRACE (announced);
        CountingProcessor p;
        p.setPlayConfigDetails (2, 2, 48000.0, announced);
        p.prepareToPlay (48000.0, announced);
        const double periodMs = 1000.0 * 64 / 48000.0;

        std::atomic<bool> warm { false }, held { false };
        double cpuMs = -1.0;
        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (2, 64);
            juce::MidiBuffer midi;
            buffer.clear();
            p.processBlock (buffer, midi);
            warm = true;
            while (! held)
                std::this_thread::yield();

            buffer.clear();
            timespec from {}, to {};
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &from);
            p.processBlock (buffer, midi);
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &to);
            cpuMs = (double) (to.tv_sec - from.tv_sec) * 1.0e3 + (double) (to.tv_nsec - from.tv_nsec) * 1.0e-6;
        });
        while (! warm)
            std::this_thread::yield();
        p.getStandInLock().enter();
        held = true;
        audio.join();
        p.getStandInLock().exit();

        EXPECT_EQ (p.blocks.load(), 1) << "only the first block ran";
        EXPECT_EQ (p.getSkippedBlockCount(), 1u);
        EXPECT_LT (cpuMs, periodMs) << "a block of 64 frames spun longer than its period";
    }
}

namespace
{
/** Three parameters and two plain queries whose delivery and answer a test may hold up (`during`, told whether
    the audio thread runs it); a block doubles its input and serves the queries at its sub-block. */
struct ObservedProcessor : QuorvaneLabsAudioProcessor
{
    static std::unique_ptr<ParamManager> params()
    {
        auto pm = std::make_unique<ParamManager> (3, 2, 2);
        for (int i = 0; i < 3; ++i)
            pm->setParameter (i, std::make_unique<DecibelParameter> ("Gain" + juce::String (i), "Gain", "dB", -24.0, 24.0, 0.0, 1));
        pm->initialisePresetSlots();
        return pm;
    }

    ObservedProcessor()
        : QuorvaneLabsAudioProcessor (params(), {}, BusesProperties().withInput ("In", juce::AudioChannelSet::stereo()).withOutput ("Out", juce::AudioChannelSet::stereo()), {})
    {
    }

    void parameterChanged (int index) override { observe (index); }

    bool answerItem (int index, ItemAnswer& answer) override
    {
        observe (index);
        answer.setInt (index);
        return true;
    }

    void processBlockDouble (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&, bool) override
    {
        ++blocks;
        processParameterChanges (buffer.getNumSamples());
        buffer.applyGain (2.0);
    }

    void observe (int index)
    {
        const bool audio = isInsideBlockOnThisThread();
        (audio ? onAudioThread : elsewhere).fetch_or (1 << index);
        if (during)
            during (index, audio);
    }

    bool aBlockHasStarted() const noexcept { return isAudioThreadInBlock(); }

    std::function<void (int, bool)> during;
    std::atomic<int> onAudioThread { 0 }, elsewhere { 0 }, blocks { 0 };
};
}

TEST (QuorvaneLabsAudioProcessor, AStandInLeavesTheRestToABlockThatStartsMeanwhileWhichRunsInFull)
{
    // The editor stands in for a host that stopped: a parameter flush, or its plain queries. The host resumes
    // while the first delivery or answer is under way; what comes after it would hold the stand-in until the
    // block gave up, were it done there.
    struct Case
    {
        const char* name;
        std::function<void (ObservedProcessor&)> standIn;
    };
    const Case cases[] {
        { "a parameter flush", [] (ObservedProcessor& p) {
             for (int i = 0; i < 3; ++i)
                 p.getStateManager().setParameterNormalised (i, 0.75f);
             p.requestParameterFlush();
         } },
        { "the editor's queries", [] (ObservedProcessor& p) {
             for (int i = 0; i < 3; ++i)
                 p.requestItem (i);
             p.sendRequests();
             p.pollReplies();
         } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Blocks of four seconds: the block looks for a second for the stand-in to give way, however long a
        // loaded machine keeps the stand-in's thread from seeing the block.
        ObservedProcessor p;
        p.setPlayConfigDetails (2, 2, 48000.0, 192000);
        p.prepareToPlay (48000.0, 192000);
        p.reset(); // the host stopped processing: the editor stands in

        std::atomic<bool> underWay { false }, blockReturned { false };
        p.during = [&] (int index, bool audio) {
            if (audio)
                return;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);
            if (index == 0)
            {
                underWay = true;
                while (! p.aBlockHasStarted() && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::yield();
            }
            else
            {
                while (! blockReturned && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::yield();
            }
        };
        std::thread editor ([&] { c.standIn (p); });

        while (! underWay)
            std::this_thread::yield();
        juce::AudioBuffer<float> buffer (2, 192000);
        buffer.clear();
        buffer.setSample (0, 0, 0.25f);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi); // the host resumes
        blockReturned = true;
        editor.join();
        EXPECT_EQ (p.getSkippedBlockCount(), 0u);
        EXPECT_EQ (p.blocks.load(), 1);
        EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 0.5f);

        // The rest is the audio thread's: this block's, or a later one's where the editor's thread held the
        // exchange lock at its sub-blocks.
        for (int more = 0; more < 100 && p.onAudioThread.load() != 0b110; ++more)
            p.processBlock (buffer, midi);
        EXPECT_EQ (p.elsewhere.load(), 0b001) << "the stand-in went on past the block";
        EXPECT_EQ (p.onAudioThread.load(), 0b110) << "the audio thread did not take the rest";
    }
}

#include "inspection/BetterAudioTransportSource.h"
#include "tests/support/GuiTestSupport.h"

#include <functional>

// The transport with a source of constant ones: the fade of a stop, the change message that ends it with
// and without an audio callback, and positions through the resampler.
namespace
{
constexpr double rate = 44100.0;

struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};

struct BetterAudioTransportSourceTest : testsupport::GuiTest
{
    void SetUp() override
    {
        ones.setSize (2, (int) rate * 4);
        ones.clear();
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 1.0f, ones.getNumSamples());
        source = std::make_unique<juce::MemoryAudioSource> (ones, false);
        transport.addChangeListener (&counter);
    }

    void TearDown() override { transport.removeChangeListener (&counter); }

    /** Prepares, plays and waits until the read-ahead has the first block (so blocks are not silent). */
    void startPlaying (int blockSize, double sourceRate = 0.0)
    {
        transport.setSource (source.get(), 32768, sourceRate, 2);
        transport.prepareToPlay (blockSize, rate);
        transport.start();
        juce::AudioBuffer<float> probe (2, blockSize);
        const auto end = juce::Time::getMillisecondCounter() + 5000;
        do
        {
            juce::Thread::sleep (5);
            juce::AudioBuffer<float> peek (2, blockSize);
            transport.getNextAudioBlock ({ &peek, 0, blockSize });
            probe.makeCopyOf (peek);
        } while (probe.getSample (0, blockSize - 1) < 0.999f && juce::Time::getMillisecondCounter() < end);
        ASSERT_NEAR (probe.getSample (1, blockSize - 1), 1.0f, 1e-3f) << "the read-ahead never filled";
    }

    juce::AudioBuffer<float> ones;
    std::unique_ptr<juce::MemoryAudioSource> source;
    BetterAudioTransportSource transport;
    ChangeCounter counter;
};

TEST_F (BetterAudioTransportSourceTest, AStopFadesTheNextBlockOutOverAtMost256Samples)
{
    for (int blockSize : { 512, 100 })
    {
        SCOPED_TRACE (blockSize);
        startPlaying (blockSize);
        transport.stop();
        EXPECT_FALSE (transport.isPlaying());

        juce::AudioBuffer<float> block (2, blockSize);
        transport.getNextAudioBlock ({ &block, 0, blockSize });
        const int fade = std::min (256, blockSize);
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_FLOAT_EQ (block.getSample (ch, 0), 1.0f);
            EXPECT_NEAR (block.getSample (ch, fade / 2), 0.5f, 1.0f / (float) fade);
            EXPECT_NEAR (block.getSample (ch, fade - 1), 1.0f / (float) fade, 1e-6f);
            for (int i = fade; i < blockSize; ++i)
                ASSERT_EQ (block.getSample (ch, i), 0.0f) << i;
        }
        EXPECT_TRUE (transport.hasStopped());

        // Quiet from then on.
        transport.getNextAudioBlock ({ &block, 0, blockSize });
        EXPECT_EQ (block.getMagnitude (0, blockSize), 0.0f);
        transport.setSource (nullptr);
    }
}

TEST_F (BetterAudioTransportSourceTest, AStopEndsWithOneChangeMessageWithOrWithoutACallback)
{
    auto* mm = juce::MessageManager::getInstance();

    // Waits for the stop's message, however late a loaded machine runs the timers; how many ticks a timer of
    // the transport's period had meanwhile (the transport's own countdown is counted in the same ticks).
    struct Ticks : juce::Timer
    {
        void timerCallback() override { ++count; }
        int count = 0;
    };
    const auto ticksUntilTheMessage = [&] {
        Ticks ticks;
        ticks.startTimer (2);
        while (counter.changes == 0 && ticks.count < 100 * BetterAudioTransportSource::stopCountdownTicks)
            mm->runDispatchLoopUntil (10);
        return ticks.count;
    };
    constexpr int countdown = BetterAudioTransportSource::stopCountdownTicks;

    // The callback fades out: the message comes at the timer's next tick, long before the countdown ends.
    startPlaying (512);
    mm->runDispatchLoopUntil (20);
    counter.changes = 0;
    transport.stop();
    juce::AudioBuffer<float> block (2, 512);
    transport.getNextAudioBlock ({ &block, 0, 512 });
    EXPECT_LT (ticksUntilTheMessage(), countdown / 2);
    mm->runDispatchLoopUntil (100);
    EXPECT_EQ (counter.changes, 1);

    // No callback runs any more: the stop is still reported, after the countdown, once.
    transport.start();
    mm->runDispatchLoopUntil (20);
    counter.changes = 0;
    transport.stop();
    EXPECT_GE (ticksUntilTheMessage(), countdown / 2);
    EXPECT_EQ (counter.changes, 1);
    mm->runDispatchLoopUntil (100);
    EXPECT_EQ (counter.changes, 1);
}

TEST_F (BetterAudioTransportSourceTest, PositionsAreInOutputSamplesThroughTheResampler)
{
    // A source at 22.05 kHz played at 44.1 kHz: its samples last twice as long, and count twice.
    transport.setSource (source.get(), 32768, rate / 2.0, 2);
    transport.prepareToPlay (512, rate);
    EXPECT_EQ (transport.getTotalLength(), (juce::int64) ones.getNumSamples() * 2);
    EXPECT_DOUBLE_EQ (transport.getLengthInSeconds(), 8.0);
    transport.setPosition (1.5);
    EXPECT_EQ (transport.getNextReadPosition(), (juce::int64) (1.5 * rate));
    EXPECT_NEAR (transport.getCurrentPosition(), 1.5, 1e-9);

    // Without a source everything is zero and nothing starts.
    transport.setSource (nullptr);
    EXPECT_EQ (transport.getTotalLength(), 0);
    transport.start();
    EXPECT_FALSE (transport.isPlaying());
    juce::AudioBuffer<float> block (2, 64);
    block.applyGain (0.0f);
    block.setSample (0, 3, 7.0f);
    transport.getNextAudioBlock ({ &block, 0, 64 });
    EXPECT_EQ (block.getMagnitude (0, 64), 0.0f);
}

TEST_F (BetterAudioTransportSourceTest, AGainChangeRampsOverTheNextBlockAndThenHolds)
{
    startPlaying (512);
    struct Step
    {
        float gain;
        float first, middle, last; // samples 0, 256 and 511 of the next block
    };
    // A ramp runs from the previous block's gain towards the new one in equal steps of (new - old) / 512.
    for (const auto& step : { Step { 0.5f, 1.0f, 0.75f, 0.5f + 0.5f / 512.0f }, Step { 0.5f, 0.5f, 0.5f, 0.5f },
                              Step { 2.0f, 0.5f, 1.25f, 2.0f - 1.5f / 512.0f }, Step { 2.0f, 2.0f, 2.0f, 2.0f } })
    {
        SCOPED_TRACE (juce::String (step.gain) + " after " + juce::String (step.first));
        transport.setGain (step.gain);
        juce::AudioBuffer<float> block (2, 512);
        transport.getNextAudioBlock ({ &block, 0, 512 });
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_NEAR (block.getSample (ch, 0), step.first, 1e-5f);
            EXPECT_NEAR (block.getSample (ch, 256), step.middle, 1e-5f);
            EXPECT_NEAR (block.getSample (ch, 511), step.last, 1e-5f);
        }
    }
    transport.setSource (nullptr);
}

TEST_F (BetterAudioTransportSourceTest, PlayingToTheEndStopsAndSendsAChangeMessage)
{
    startPlaying (512);
    auto* mm = juce::MessageManager::getInstance();
    const auto deliverUntil = [mm] (const std::function<bool()>& done)
    {
        const auto end = juce::Time::getMillisecondCounter() + 5000;
        while (! done() && juce::Time::getMillisecondCounter() < end)
            mm->runDispatchLoopUntil (5);
        return done();
    };
    ASSERT_TRUE (deliverUntil ([this] { return counter.changes > 0; })) << "start announces itself";
    counter.changes = 0;

    // 0.1 s (4410 samples) before the end of the 4 s of ones: the ninth block of 512 reads past it. A block
    // the read-ahead has not reached yet is silent and moves nothing.
    transport.setPosition (3.9);
    juce::AudioBuffer<float> block (2, 512);
    int blocks = 0;
    const auto end = juce::Time::getMillisecondCounter() + 5000;
    while (! transport.hasStreamFinished() && blocks < 50 && juce::Time::getMillisecondCounter() < end)
    {
        EXPECT_TRUE (transport.isPlaying()) << blocks;
        const auto before = transport.getNextReadPosition();
        transport.getNextAudioBlock ({ &block, 0, 512 });
        if (transport.getNextReadPosition() != before)
            ++blocks;
        else
            juce::Thread::sleep (1);
    }
    EXPECT_EQ (blocks, 9);
    EXPECT_TRUE (transport.hasStreamFinished());
    EXPECT_FALSE (transport.isPlaying());
    EXPECT_TRUE (deliverUntil ([this] { return counter.changes > 0; })) << "the end is announced";

    // Quiet from then on; moving the position makes the stream playable again.
    block.applyGain (0.0f);
    block.setSample (1, 9, 1.0f);
    transport.getNextAudioBlock ({ &block, 0, 512 });
    EXPECT_EQ (block.getMagnitude (0, 512), 0.0f);
    EXPECT_TRUE (transport.hasStopped());
    transport.setPosition (1.0);
    EXPECT_FALSE (transport.hasStreamFinished());
    transport.setSource (nullptr);
}
}

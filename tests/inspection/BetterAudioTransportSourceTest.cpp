#include "inspection/BetterAudioTransportSource.h"
#include "tests/support/GuiTestSupport.h"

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

    // The callback fades out: the message comes at the timer's next tick.
    startPlaying (512);
    mm->runDispatchLoopUntil (20);
    counter.changes = 0;
    transport.stop();
    juce::AudioBuffer<float> block (2, 512);
    transport.getNextAudioBlock ({ &block, 0, 512 });
    mm->runDispatchLoopUntil (100);
    EXPECT_EQ (counter.changes, 1);

    // No callback runs any more: the stop is still reported, after about a second, once.
    transport.start();
    mm->runDispatchLoopUntil (20);
    counter.changes = 0;
    const auto begin = juce::Time::getMillisecondCounter();
    transport.stop();
    while (counter.changes == 0 && juce::Time::getMillisecondCounter() - begin < 5000)
        mm->runDispatchLoopUntil (10);
    const auto waited = juce::Time::getMillisecondCounter() - begin;
    EXPECT_EQ (counter.changes, 1);
    EXPECT_GE (waited, 900u);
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
}

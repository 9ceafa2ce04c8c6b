// The product editor's refresh against a processing thread that runs blocks under the callback lock, as a
// host's audio callback does, while the sides change under it.
#include "product/ProductParameters.h"
#include "product_editor/VekSulcatoCvAudioProcessorEditor.h"
#include "tests/support/GuiTestSupport.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using P = ProductParameters;

// Feeds the processor a steady sine from its own thread, from construction until stop(). The
// processor is held by reference and must outlive this object.
class BlockThread
{
public:
    BlockThread (VekSulcatoCvAudioProcessor& p, int blockSize) : processor (p), buffer (2, blockSize)
    {
        // Started in the constructor's body, when every member is initialised, because run() uses
        // them at once.
        thread = std::thread ([this] { run(); });
    }
    ~BlockThread() { stop(); }

    // May be called twice: the test stops the thread and the destructor calls this again, when the
    // thread is no longer joinable.
    void stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
    }

    int blocksDone() const { return blocks.load(); }

private:
    void run()
    {
        juce::MidiBuffer midi;
        while (! stopping)
        {
            // The buffer is refilled for each block because processBlock works in place. The phase
            // carries on, so the second block starts at sample 512 without a jump in the sine.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, 0.3f * (float) std::sin (0.03 * (double) (phase + i)));
            phase += buffer.getNumSamples();
            {
                // Held for the block alone; the fill and the sleep run without it, which leaves
                // the test's thread room to take the lock.
                const juce::ScopedLock sl (processor.getCallbackLock());
                processor.processBlock (buffer, midi);
            }
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    VekSulcatoCvAudioProcessor& processor;
    juce::AudioBuffer<float> buffer;
    std::int64_t phase = 0;
    std::atomic<bool> stopping { false };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

using ProductEditorThreads = testsupport::GuiTest;
} // namespace

TEST_F (ProductEditorThreads, TicksFollowTheProcessorWhileBlocksRunAndSidesChange)
{
    VekSulcatoCvAudioProcessor processor;
    auto& state = processor.getStateManager();
    state.setParameterNormalised (P::Quality, 0.0f); // Eco
    state.setParameterNormalised (P::HostPlayHeadSync, 1.0f);
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);

    EditorServices services;
    // Refreshes then come from the timerTick calls below, on the test's own thread.
    services.runTimerThread = false;
    services.opener = [] (const juce::String&) { return false; };
    auto editor = std::make_unique<VekSulcatoCvAudioProcessorEditor> (processor, services);

    BlockThread audio (processor, 512);
    for (int n = 0; n < 60; ++n)
    {
        // Sixty ticks make five rounds of add, select the last, delete the first. Deleting needs
        // more than two sides, so at least two remain after it.
        switch (n % 12)
        {
            case 3: processor.addSide (1300.0 * processor.getSideCount()); break;
            case 6: processor.selectSide (processor.getSideCount() - 1); break;
            case 9:
                if (processor.getSideCount() > 2)
                    processor.deleteSide (0);
                break;
            default: break;
        }
        editor->timerTick();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    // Stopped before the last refresh, so no block runs between that refresh and the checks.
    audio.stop();
    editor->timerTick();

    EXPECT_GT (audio.blocksDone(), 10);
    const int sides = processor.getSideCount();
    EXPECT_EQ (editor->sideCount, sides);
    EXPECT_EQ (editor->discSideButtons[1].isVisible(), sides >= 2);
    // Side 0 is checked on the first button and any other on the second, which must be off when
    // the active side is the third or later.
    EXPECT_EQ (editor->discSideButtons[processor.getActiveSide() == 0 ? 0 : 1].getToggleState(), processor.getActiveSide() < 2);
    // The editor goes before the processor it was built on is released.
    editor.reset();
    processor.releaseResources();
}

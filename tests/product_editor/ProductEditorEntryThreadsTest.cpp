// What createEditor gives in a child made by fork from a process whose toolkit runs (a host's fork-based
// worker): JUCE's message queue and display connection are sockets the child shares with its parent.
#include "product_editor/VekSulcatoCvAudioProcessorEditor.h"
#include "tests/support/ForkedChildProbe.h"
#include "tests/support/GuiTestSupport.h"

namespace
{
using ProductEditorEntryThreads = testsupport::GuiTest;

void runMessagesFor (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
}

// Neither a new editor nor the one the parent had open (its refresh thread running, its refreshes run or left
// queued by the parent): an editor there would post to the parent's queue and draw on its display, or wait
// there for ever. Whatever the child asks, not a byte of it reaches a socket its parent holds.
TEST_F (ProductEditorEntryThreads, AForkedChildGetsNoEditorAndWritesNothingToItsParentsQueueOrDisplay)
{
    struct Case
    {
        const char* name;
        bool parentRunsItsLoop, editorOpenAtTheFork;
    };
    for (const auto& c : { Case { "a parent that runs no message loop", false, false }, Case { "a parent that runs its loop", true, false },
                           Case { "a parent with its editor open, running no loop", false, true },
                           Case { "a parent with its editor open, running its loop", true, true } })
    {
        SCOPED_TRACE (c.name);
        auto processor = std::make_unique<VekSulcatoCvAudioProcessor>();
        std::unique_ptr<juce::AudioProcessorEditor> open;
        if (c.editorOpenAtTheFork)
        {
            open.reset (processor->createEditorIfNeeded());
            ASSERT_NE (open, nullptr);
            while (dynamic_cast<QuorvaneLabsEditor&> (*open).getTickCount() == 0)
                runMessagesFor (10); // its refresh thread posts
        }

        const auto outcome = testsupport::ForkedChildProbe::run (
            [&] {
                if (processor->createEditorIfNeeded() != nullptr)
                    return 1;
                if (processor->hasEditor())
                    return 2;
                // The inherited instance goes; the editor the parent had open stays the parent's window.
                processor.reset();
                return 0;
            },
            c.parentRunsItsLoop ? std::function<void()> ([] { runMessagesFor (10); }) : std::function<void()>());
        EXPECT_TRUE (outcome.clean()) << outcome.describe()
                                      << " (1: it gave an editor; 2: hasEditor said yes)";
        EXPECT_GE (outcome.sharedSockets, 2) << "the queue's and the display's sockets";

        EXPECT_TRUE (processor->hasEditor()) << "in the parent";
        EXPECT_EQ (processor->getActiveEditor(), open.get()) << "in the parent";
        open.reset();
    }
}

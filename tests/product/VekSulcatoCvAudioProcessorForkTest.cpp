// The processor's editor in a child made by fork from a process whose toolkit never started (a program that links
// the processor and renders): the child's toolkit, started there, is its own.
#include "editor/QuorvaneLabsEditor.h"
#include "product/VekSulcatoCvAudioProcessor.h"
#include "tests/support/ForkedChildProbe.h"
#include "tests/support/TestSupport.h"

TEST (ProductProcessorForks, AChildThatStartsItsOwnToolkitGetsAnEditorRefreshedThroughItsOwnQueue)
{
    ASSERT_EQ (juce::MessageManager::getInstanceWithoutCreating(), nullptr) << "the toolkit runs in the test's process";
    const auto outcome = testsupport::ForkedChildProbe::run ([] {
        testsupport::ScopedGuiInit toolkit;
        VekSulcatoCvAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        if (editor == nullptr || ! processor.hasEditor())
            return 1;
        // Its refresh thread posts to the child's queue, which only the child runs.
        while (dynamic_cast<QuorvaneLabsEditor&> (*editor).getTickCount() == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        editor.reset();
        return 0;
    });
    EXPECT_TRUE (outcome.clean()) << outcome.describe() << " (1: no editor)";
}

/*
 * Drives the product's editor against a live processor and checks its window size and the
 * clipboard path for parameter codes. Each test gets a fresh processor from the fixture. A pasted
 * code ends up in the processor's state manager, so the tests read the trim back from there and
 * not from the editor.
 */
#include "product/InterimProductEditor.h"
#include "product/ProductParameters.h"
#include "product/VekSulcatoCvAudioProcessor.h"
#include "tests/support/TestSupport.h"

namespace
{
class InterimEditor : public ::testing::Test
{
protected:
    static EditorServices stopped()
    {
        EditorServices s;
        s.runTimerThread = false;
        s.opener = [] (const juce::String&) { return false; };
        return s;
    }

    double trim() { return processor.getStateManager().getParameterValue (ProductParameters::InputTrim); }

    // Declared ahead of the processor, so the GUI is set up before it and torn down after it.
    testsupport::ScopedGuiInit gui;
    VekSulcatoCvAudioProcessor processor;
};
} // namespace

TEST_F (InterimEditor, CreateEditorGivesTheToolbarWindow)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* window = dynamic_cast<InterimProductEditor*> (editor.get());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getWidth(), InterimProductEditor::interimWidth);
    EXPECT_EQ (window->getHeight(), InterimProductEditor::interimHeight + 28);
}

TEST_F (InterimEditor, PasteAppliesWholeCodesOnlyAndCopyPastesBack)
{
    InterimProductEditor editor (processor, stopped());
    auto& state = processor.getStateManager();

    struct Case { const char* text; double trim; };
    for (auto c : { Case { "<VEKSulcatoZAN InputTrim=\"-6.0\"/>", -6.0 },
                    Case { "<VEKSulcatoZAN _preset_name=\"Side A\" InputTrim=\"-3.0\"/>", -3.0 },
                    Case { "<vekSulcatoZan InputTrim=\"-2.0\"/>", -2.0 },
                    Case { "<preset _Name_=\"Old\" InputTrim=\"-1.0\"/>", -1.0 } })
    {
        editor.pasteStateText (c.text);
        EXPECT_DOUBLE_EQ (trim(), c.trim) << c.text;
        EXPECT_EQ (editor.getBanner(), nullptr);
    }

    // Not a code: nothing changes and the banner says so.
    for (const char* text : { "", "hello", "<other InputTrim=\"-9.0\"/>", "<VEKSulcatoZAN InputTrim=\"-9.0\" <<" })
    {
        editor.pasteStateText (text);
        // -1.0 is what the last accepted code left behind, so a rejected text must neither apply
        // its -9.0 nor reset the trim.
        EXPECT_DOUBLE_EQ (trim(), -1.0) << text;
        ASSERT_NE (editor.getBanner(), nullptr);
        editor.closeBanner();
    }

    // A pasted code is one undo step.
    EXPECT_TRUE (state.undo());
    // The last two accepted codes set -2.0 and then -1.0. One undo reaching -2.0 also shows that
    // the rejected texts added no steps of their own.
    EXPECT_DOUBLE_EQ (trim(), -2.0);

    // What Ctrl+C copies, Ctrl+V applies again.
    state.setParameterNormalised (ProductParameters::InputTrim, 0.25f);
    const double copied = trim();
    ASSERT_TRUE (editor.keyPressed (juce::KeyPress ('c', juce::ModifierKeys::commandModifier, 0), &editor));
    EXPECT_TRUE (juce::SystemClipboard::getTextFromClipboard().startsWith ("<VEKSulcatoZAN "));
    // Moves the trim off the copied value, so the final comparison can't pass without a working
    // paste.
    state.setParameterNormalised (ProductParameters::InputTrim, 0.75f);
    ASSERT_TRUE (editor.keyPressed (juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0), &editor));
    EXPECT_DOUBLE_EQ (trim(), copied);
}

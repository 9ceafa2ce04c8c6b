/*
 * Calls the editor's focus handlers directly and counts, through a listener, that gaining and
 * losing focus each bring one textEditorFocusLost callback.
 */
#include "tests/support/GuiTestSupport.h"
#include "ui/BetterTextEditor.h"

namespace
{
    using BetterTextEditorTest = testsupport::GuiTest;

    struct FocusListener : juce::TextEditor::Listener
    {
        void textEditorFocusLost (juce::TextEditor&) override { ++focusLost; }
        int focusLost = 0;
    };
}

TEST_F (BetterTextEditorTest, FocusGainAndLossBothReachTheFocusLostCallback)
{
    BetterTextEditor editor ("name");
    editor.setText ("My preset", false);
    editor.setSelectAllWhenFocused (true);
    FocusListener listener;
    editor.addListener (&listener);

    editor.focusGained (juce::Component::focusChangedByMouseClick);
    // JUCE delivers these notifications as posted messages, so the loop must run before the count
    // is read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (listener.focusLost, 1);
    EXPECT_TRUE (editor.getHighlightedRegion().isEmpty()) << "the editor's own focus-gained handling selects all";

    editor.focusLost (juce::Component::focusChangedByMouseClick);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (listener.focusLost, 2);
    // The listener is destroyed before the editor, so it is unregistered first.
    editor.removeListener (&listener);
}

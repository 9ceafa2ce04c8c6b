#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The text field of the rename, preset and share overlays: a juce::TextEditor whose focus changes, gained
    or lost, both run the editor's focus-lost handling (the undo transaction ends and the listeners'
    textEditorFocusLost / onFocusLost run), so an overlay re-validates its field on either change. The
    editor's own focus-gained handling (select-all, caret placement) never runs. Message thread only. */
class BetterTextEditor : public juce::TextEditor
{
public:
    explicit BetterTextEditor (const juce::String& name);
    ~BetterTextEditor() override;

    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BetterTextEditor)
};

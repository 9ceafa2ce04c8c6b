#pragma once

#include "editor/WindowOverlay.h"
#include "ui/BetterTextEditor.h"

class QuorvaneLabsAudioProcessor;

/** Renames one plug-in instance. The field opens with the current instance name; "Rename Instance" is
    enabled while the trimmed name is not empty and no live instance (this one included) bears it exactly.
    Return obeys the same rule. On confirm the instance takes the trimmed name (the framework turns a taken
    "Stem 2" into the first free "Stem (n)" and leaves other taken names unchanged), then
    "editInstanceNamerOverlay_rename" and a change message (close me) are sent. "Cancel" only closes.
    Message thread only. */
class EditInstanceNameOverlay : public WindowOverlay,
                                public juce::ChangeListener,
                                public juce::TextEditor::Listener
{
public:
    /** processor may be null (nothing is renamed then; the gallery shows the overlay that way). */
    EditInstanceNameOverlay (const juce::String& title, QuorvaneLabsAudioProcessor* processor);
    ~EditInstanceNameOverlay() override;

    void setScale (float newScale) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    /** Sets the trimmed name on the instance and reports it (see above); an empty name changes nothing. */
    void rename();

    juce::TextEditor& getNameField() { return nameField; }
    juce::TextButton& getRenameButton() { return renameButton; }
    juce::TextButton& getCancelButton() { return cancelButton; }

private:
    bool isNameAcceptable (const juce::String& name) const;

    BetterTextEditor nameField { "instanceNameEditor" };
    juce::TextButton renameButton { "Rename Instance" }, cancelButton { "Cancel" };
    QuorvaneLabsAudioProcessor* processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditInstanceNameOverlay)
};

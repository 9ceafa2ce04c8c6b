#pragma once

#include "editor/QuorvaneLabsEditor.h"

/** The product's window until its own lathe page arrives: the editor base's toolbar over JUCE's plain
    parameter view. Pasted text (outside input) is applied only as a whole state code. Message thread. */
class InterimProductEditor : public QuorvaneLabsEditor
{
public:
    explicit InterimProductEditor (QuorvaneLabsAudioProcessor& processor, EditorServices services = {});
    ~InterimProductEditor() override;

    void resized() override;
    /** Applies a state code through the state manager (undoable); anything else leaves the state alone and
        says so in a banner. */
    void pasteStateText (const juce::String& text) override;

    static constexpr int interimWidth = 700, interimHeight = 480;

private:
    juce::GenericAudioProcessorEditor parameterView;
};

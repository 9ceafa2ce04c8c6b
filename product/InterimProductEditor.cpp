/*
 * Lays the parameter view out below the base editor's header and turns pasted text into a state
 * change that the host is told about.
 */
#include "product/InterimProductEditor.h"

InterimProductEditor::InterimProductEditor (QuorvaneLabsAudioProcessor& p, EditorServices services)
    : QuorvaneLabsEditor (p, std::move (services)), parameterView (p)
{
    baseWidth = interimWidth;
    baseHeight = interimHeight;
    addAndMakeVisible (parameterView);
    // JUCE puts a newly added child in front, so the curtain is raised again, without taking
    // keyboard focus.
    getCurtain().toFront (false);
    setUIScale (getUIScale());
}

InterimProductEditor::~InterimProductEditor() = default;

void InterimProductEditor::resized()
{
    parameterView.setBounds (getLocalBounds().withTrimmedTop (getHeaderHeight()));
    QuorvaneLabsEditor::resized();
}

void InterimProductEditor::pasteStateText (const juce::String& text)
{
    if (! getStateManager().applyStateCode (text))
    {
        showBanner (juce::Colours::orange, "The clipboard holds no " + QuorvaneLabsAudioProcessor::displayName + " state.", {}, 4000,
                    false);
        return;
    }
    // Reached only when the state code was applied.
    getProcessor().notifyHostOfParameterChanges();
    getProcessor().tryFlushParameterChanges();
}

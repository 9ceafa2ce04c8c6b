/*
 * Lets the user type a new name for one plug-in instance and applies it. Every text change
 * re-evaluates `isNameAcceptable` to switch the rename button, while the button and the Return key
 * both end in `rename`. That sets the name on the processor first and then sends the messages that
 * report it and ask for closing.
 */
#include "editor/EditInstanceNameOverlay.h"

#include "framework/QuorvaneLabsAudioProcessor.h"
#include "ui/EmbeddedFonts.h"

EditInstanceNameOverlay::EditInstanceNameOverlay (const juce::String& title, QuorvaneLabsAudioProcessor* processorToRename)
    : WindowOverlay (title), processor (processorToRename)
{
    addNameField (nameField);
    nameField.addListener (this);
    addOverlayButton (renameButton);
    addOverlayButton (cancelButton);

    // Disabled until the field's change notification has run the rule, so an early click renames nothing.
    renameButton.setEnabled (false);
    if (processor != nullptr)
        nameField.setText (processor->getInstanceName(), true);
    setSize (scaled (360), scaled (140));
}

EditInstanceNameOverlay::~EditInstanceNameOverlay()
{
    nameField.removeListener (this);
}

void EditInstanceNameOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    setSize (scaled (360), scaled (140));
}

void EditInstanceNameOverlay::paint (juce::Graphics& g)
{
    const juce::Colour ink (0xff000000);
    paintBox (g);
    drawShadowedText (g, "Rename this specific plugin instance.", margin, scaled (30), getWidth() - scaled (30), ink);
    drawShadowedBoxText (g, "Instance name:", margin, scaled (67), scaled (110), scaled (21), false, juce::Justification::centredLeft, true, ink,
                         14.0f * scale);
}

void EditInstanceNameOverlay::resized()
{
    computeLayout();
    nameField.setBounds (getWidth() - scaled (232) - margin, scaled (66), scaled (230), scaled (20));
    nameField.setFont (EmbeddedFonts::getRegularFont (14.0f * scale));
    nameField.applyFontToAllText (nameField.getFont());

    // Laid out from the bottom right corner. In unscaled units the buttons start at 140 - 25 - 13
    // = 102 and end at 128, with Cancel 2 to the left of Rename.
    const int buttonY = getHeight() - scaled (25) - scaled (13);
    const int renameWidth = scaled (120);
    const int renameX = getWidth() - margin - renameWidth;
    renameButton.setBounds (renameX, buttonY, renameWidth, scaled (26));
    cancelButton.setBounds (renameX - scaled (80) - scaled (2), buttonY, scaled (80), scaled (26));
    overlayLookAndFeel.scale = scale;
}

// The comparison is exact: while "Bass" is in use, "Bass" is refused but "bass" passes. The lock
// is held for the whole walk over the list.
bool EditInstanceNameOverlay::isNameAcceptable (const juce::String& name) const
{
    if (name.isEmpty())
        return false;
    // The instance's own current name counts as taken: renaming to it would change nothing.
    const juce::ScopedLock sl (QuorvaneLabsAudioProcessor::getLiveInstancesLock());
    for (auto* instance : QuorvaneLabsAudioProcessor::getLiveInstances())
        if (instance->getInstanceName() == name)
            return false;
    return true;
}

void EditInstanceNameOverlay::textEditorTextChanged (juce::TextEditor&)
{
    // Trimmed just as in `rename`, so the name tested is the name that gets set.
    renameButton.setEnabled (isNameAcceptable (nameField.getText().trim()));
}

void EditInstanceNameOverlay::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // Return does not go through the button, so its disabled state gives no protection here and
    // the rule is checked again.
    if (isNameAcceptable (nameField.getText().trim()))
        rename();
}

void EditInstanceNameOverlay::buttonClicked (juce::Button* button)
{
    if (button == &renameButton)
        rename();
    else if (button == &cancelButton)
        sendChangeMessage();
}

// Refuses only an empty name; whether a name is taken is left to the callers. Without a processor
// the messages are still sent, so the overlay can close.
void EditInstanceNameOverlay::rename()
{
    const auto name = nameField.getText().trim();
    if (name.isEmpty())
        return;
    if (processor != nullptr)
        processor->setInstanceName (name, false);
    sendActionMessage ("editInstanceNamerOverlay_rename");
    sendChangeMessage();
}

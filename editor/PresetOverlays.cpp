/*
 * Draws and runs the small preset dialogs: naming, overwriting, reverting, deleting, and the
 * notice that the slots are full. None of them changes a preset itself: a confirming click sends
 * an action string whose prefix names the dialog, then a change message that asks the host to
 * close it, while Cancel sends the change message alone. The naming and overwriting dialogs share
 * one class, with the name rule as a virtual step between typing and confirming. Child positions
 * are worked out in resized(), which runs again when a new scale changes the size.
 */
#include "editor/PresetOverlays.h"

#include "framework/ParamStateManager.h"
#include "ui/EmbeddedFonts.h"

namespace
{
    const juce::Colour ink (0xff000000);
}

//==============================================================================
AddUserPresetOverlay::AddUserPresetOverlay (const juce::String& title, ParamStateManager& manager)
    : AddUserPresetOverlay (title, manager, "addUserPresetOverlay_", "Create preset", "You are about to create a new global user preset.")
{
}

AddUserPresetOverlay::AddUserPresetOverlay (const juce::String& title, ParamStateManager& manager, const juce::String& prefix,
                                            const juce::String& confirmText, const juce::String& questionText)
    : WindowOverlay (title), confirmButton (confirmText), actionPrefix (prefix), question (questionText), stateManager (manager)
{
    addNameField (nameField);
    nameField.addListener (this);
    addOverlayButton (confirmButton);
    addOverlayButton (cancelButton);
    // The field starts empty and an empty name is refused, so the button stays off until
    // textEditorTextChanged approves a name.
    confirmButton.setEnabled (false);
    // Comes last because a change of size runs resized(), which places the field and the buttons
    // added above.
    setSize (scaled (360), scaled (140));
}

AddUserPresetOverlay::~AddUserPresetOverlay()
{
    nameField.removeListener (this);
}

void AddUserPresetOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    // Follows the base call so that scaled() works from the new scale; the changed size then runs
    // resized(), which moves the children and refits the fonts.
    setSize (scaled (360), scaled (140));
}

void AddUserPresetOverlay::paint (juce::Graphics& g)
{
    paintBox (g);
    drawShadowedText (g, question, margin, scaled (30), getWidth() - scaled (30), ink);
    drawShadowedBoxText (g, "New preset name:", margin, scaled (67), scaled (110), scaled (21), false, juce::Justification::centredLeft, true,
                         ink, 14.0f * scale);
}

void AddUserPresetOverlay::resized()
{
    computeLayout();
    overlayLookAndFeel.scale = scale;

    // The left edge lies 232 units plus the margin from the right and the field is 230 wide, so it
    // ends two units short of the margin.
    nameField.setBounds (getWidth() - scaled (232) - margin, scaled (66), scaled (230), scaled (20));
    nameField.setFont (EmbeddedFonts::getRegularFont (14.0f * scale));
    // In JUCE setFont reaches only text added later; a name already in the field needs this call
    // to follow a change of scale.
    nameField.applyFontToAllText (nameField.getFont());

    // The buttons start 38 units above the bottom edge and are 26 high, which leaves 12 units
    // below them. The confirm button ends at the margin and Cancel stands two units to its left.
    const int buttonY = getHeight() - scaled (25) - scaled (13);
    const int confirmWidth = scaled (120);
    const int confirmX = getWidth() - margin - confirmWidth;
    confirmButton.setBounds (confirmX, buttonY, confirmWidth, scaled (26));
    cancelButton.setBounds (confirmX - scaled (80) - scaled (2), buttonY, scaled (80), scaled (26));
}

bool AddUserPresetOverlay::isNameAcceptable (const juce::String& name) const
{
    // Both callers pass trimmed text, so a name made only of blanks arrives here empty and is
    // refused before the manager is asked.
    return name.isNotEmpty() && ! stateManager.presetNameExists (name);
}

void AddUserPresetOverlay::textEditorTextChanged (juce::TextEditor&)
{
    // The rule is virtual, so in the overwriting dialog this same listener applies that dialog's
    // rule to each edit.
    confirmButton.setEnabled (isNameAcceptable (nameField.getText().trim()));
}

void AddUserPresetOverlay::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // Return follows the confirm button's rule, so a taken or blank name is never accepted by key.
    if (isNameAcceptable (nameField.getText().trim()))
        accept();
}

void AddUserPresetOverlay::buttonClicked (juce::Button* button)
{
    if (button == &confirmButton)
        accept();
    else if (button == &cancelButton)
        sendChangeMessage();
}

void AddUserPresetOverlay::accept()
{
    // Stored before either message goes out: the dispatcher takes the name from here, and the
    // change message leads to the overlay being closed. Trimmed again because the field still
    // holds the raw text.
    presetName = nameField.getText().trim();
    // Both naming dialogs end their message in "add"; only the prefix tells the dispatcher whether
    // to create or to overwrite.
    sendActionMessage (actionPrefix + "add");
    sendChangeMessage();
}

//==============================================================================
OverwriteUserPresetOverlay::OverwriteUserPresetOverlay (const juce::String& title, ParamStateManager& manager)
    : AddUserPresetOverlay (title, manager, "overwriteUserPresetOverlay_", "Overwrite preset", "You are about to overwrite the user preset.")
{
}

void OverwriteUserPresetOverlay::setPresetName (const juce::String& name)
{
    confirmButton.setEnabled (false);
    presetName = name;
    nameField.setText (name, false);
    // The silent setText above does not reach textEditorTextChanged, so nothing has judged the
    // name yet; the button is switched on by hand, and the next edit brings the rule back into
    // force.
    confirmButton.setEnabled (true);
}

void OverwriteUserPresetOverlay::setPreset (int index, const juce::String& name)
{
    presetIndex = index;
    // Kept apart from presetName, which accept() replaces with the typed name. After a confirmed
    // rename the old name is here and the new one there.
    originalName = name;
    setPresetName (name);
}

// With presets "Bass" and "Lead" and the dialog opened for "Bass", the names "Bass" and "Pad" pass
// and "Lead" is refused. Without a setPreset call the index is still -1, and the name of the
// preset current at that moment counts as its own.
bool OverwriteUserPresetOverlay::isNameAcceptable (const juce::String& name) const
{
    if (name.isEmpty())
        return false;
    // The preset keeps its own name; compared with the preset the dialog was opened for.
    const auto ownName = presetIndex >= 0 ? originalName : stateManager.getCurrentPresetName();
    return name == ownName || ! stateManager.presetNameExists (name);
}

//==============================================================================
OverwriteDefaultPresetOverlay::OverwriteDefaultPresetOverlay (const juce::String& title) : WindowOverlay (title)
{
    addOverlayButton (confirmButton);
    addOverlayButton (cancelButton);
    setSize (360, 140);
}

OverwriteDefaultPresetOverlay::~OverwriteDefaultPresetOverlay() = default;

void OverwriteDefaultPresetOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    setSize (scaled (330), scaled (140));
}

void OverwriteDefaultPresetOverlay::paint (juce::Graphics& g)
{
    paintBox (g);
    // Wrapped inside this overlay's own width; the wider WindowOverlay box would run the text off the window.
    drawShadowedText (g, "You are about to overwrite the default preset. Are you sure?\n(the default present can be reset to factory any time).",
                      margin, scaled (30), getWidth() - scaled (30), ink);
}

void OverwriteDefaultPresetOverlay::resized()
{
    computeLayout();
    overlayLookAndFeel.scale = scale;
    const int buttonY = getHeight() - scaled (25) - scaled (13);
    const int confirmWidth = scaled (120);
    const int confirmX = getWidth() - margin - confirmWidth;
    confirmButton.setBounds (confirmX, buttonY, confirmWidth, scaled (26));
    cancelButton.setBounds (confirmX - scaled (80) - scaled (2), buttonY, scaled (80), scaled (26));
}

void OverwriteDefaultPresetOverlay::buttonClicked (juce::Button* button)
{
    if (button == &confirmButton)
        sendActionMessage ("overwriteDefaultPresetOverlay_overwrite");
    // Tested apart from the action above, so that confirming also closes the dialog; the action is
    // sent first.
    if (button == &confirmButton || button == &cancelButton)
        sendChangeMessage();
}

//==============================================================================
namespace
{
    /** The revert and delete overlays' two buttons, bottom right. */
    void placeYesCancel (juce::Component& overlay, juce::Button& yes, juce::Button& cancel, int margin, float s)
    {
        // Half a unit is added before scaling and the fraction cut off afterwards: at scale 1.5 a
        // width of 80 becomes 80.5 x 1.5 = 120.75, so 120 pixels.
        auto sc = [s] (double v) { return (int) ((v + 0.5) * s); };
        // Everything hangs on the overlay's right and bottom edges, so the pair stays in its
        // corner in both the 360 by 140 and the 320 by 110 box.
        const int yesX = overlay.getWidth() - sc (105) - margin;
        const int y = overlay.getHeight() - sc (23) - margin;
        yes.setBounds (yesX, y, sc (110), sc (26));
        cancel.setBounds (yesX - sc (80) - sc (2), y, sc (80), sc (26));
    }
}

RevertDefaultPresetOverlay::RevertDefaultPresetOverlay (const juce::String& title) : WindowOverlay (title)
{
    addOverlayButton (confirmButton);
    addOverlayButton (cancelButton);
    setSize (scaled (360), scaled (140));
}

RevertDefaultPresetOverlay::~RevertDefaultPresetOverlay() = default;

void RevertDefaultPresetOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    setSize (scaled (360), scaled (140));
}

void RevertDefaultPresetOverlay::paint (juce::Graphics& g)
{
    paintBox (g);
    drawShadowedText (g, "You are about to revert your default preset back to the factory setting, are you sure?", margin, scaled (30),
                      getWidth() - scaled (30), ink);
}

void RevertDefaultPresetOverlay::resized()
{
    computeLayout();
    placeYesCancel (*this, confirmButton, cancelButton, margin, scale);
    overlayLookAndFeel.scale = scale;
}

void RevertDefaultPresetOverlay::buttonClicked (juce::Button* button)
{
    if (button == &confirmButton)
        sendActionMessage ("revertDefaultPresetOverlay_revert");
    if (button == &confirmButton || button == &cancelButton)
        sendChangeMessage();
}

//==============================================================================
DeleteUserPresetOverlay::DeleteUserPresetOverlay (const juce::String& title) : WindowOverlay (title)
{
    addOverlayButton (confirmButton);
    addOverlayButton (cancelButton);
    setSize (scaled (320), scaled (110));
}

DeleteUserPresetOverlay::~DeleteUserPresetOverlay() = default;

void DeleteUserPresetOverlay::setPreset (int index, const juce::String& name)
{
    presetIndex = index;
    presetName = name;
    // The name is part of the painted sentence, so a dialog already on screen would go on showing
    // the previous one without this.
    repaint();
}

void DeleteUserPresetOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    setSize (scaled (320), scaled (110));
}

void DeleteUserPresetOverlay::paint (juce::Graphics& g)
{
    paintBox (g);
    // Baseline 30 at every scale. The wrap width stays inside the box: the wider WindowOverlay box would cut
    // a long preset name off at the window's edge.
    drawShadowedText (g, "You are about to delete " + presetName.quoted() + ", are you sure?", margin, 30, getWidth() - scaled (30), ink);
}

void DeleteUserPresetOverlay::resized()
{
    computeLayout();
    placeYesCancel (*this, confirmButton, cancelButton, margin, scale);
    // Its buttons follow the UI scale like every sibling's.
    overlayLookAndFeel.scale = scale;
}

void DeleteUserPresetOverlay::buttonClicked (juce::Button* button)
{
    if (button == &confirmButton)
        sendActionMessage ("deleteUserPresetOverlay_delete");
    if (button == &confirmButton || button == &cancelButton)
        sendChangeMessage();
}

//==============================================================================
CannotCreatePresetOverlay::CannotCreatePresetOverlay (const juce::String& title) : WindowOverlay (title)
{
    addOverlayButton (okButton);
    setSize (scaled (320), scaled (110));
}

CannotCreatePresetOverlay::~CannotCreatePresetOverlay() = default;

void CannotCreatePresetOverlay::setScale (float newScale)
{
    WindowOverlay::setScale (newScale);
    setSize (scaled (320), scaled (110));
}

void CannotCreatePresetOverlay::paint (juce::Graphics& g)
{
    paintBox (g);
    drawShadowedText (g, "All available preset slots are already in use. You'll have to delete at least one preset before creating a new one.",
                      margin, scaled (30), getWidth() - scaled (30), ink);
}

void CannotCreatePresetOverlay::resized()
{
    computeLayout();
    overlayLookAndFeel.scale = scale;
    const int w = scaled (80), h = scaled (22);
    // Width and height are scaled once and used for both position and size, so the button's right
    // and bottom edges fall exactly on the margin.
    okButton.setBounds (getWidth() - w - margin, getHeight() - h - margin, w, h);
}

void CannotCreatePresetOverlay::buttonClicked (juce::Button* button)
{
    // No action string goes with it, as there is nothing for a dispatcher to do.
    if (button == &okButton)
        sendChangeMessage();
}

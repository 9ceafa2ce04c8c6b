/*
 * Adds a right-click menu of state commands to the preset list. A press goes to the ordinary combo
 * box first; on a right click the menu is then built afresh from the public flags, shown without
 * blocking, and the chosen id passed on to the parent component. The box and its menu share one
 * scale, which resized() copies into the menu's look.
 */
#include "editor/PresetComboBox.h"

PresetComboBox::PresetComboBox()
{
    setRepaintsOnMouseActivity (false);
    setPaintingIsUnclipped (true);
}

PresetComboBox::~PresetComboBox() = default;

void PresetComboBox::setScale (float newScale)
{
    if (newScale == scale)
        return;
    scale = newScale;
    // Called by hand: a new scale need not change the bounds, and without a resize the menu's look
    // would keep the old scale.
    resized();
}

void PresetComboBox::resized()
{
    juce::ComboBox::resized();
    menuLookAndFeel.scale = scale;
}

void PresetComboBox::mouseDown (const juce::MouseEvent& e)
{
    juce::ComboBox::mouseDown (e);
    if (isEnabled() && e.mods.isRightButtonDown())
        showStateMenu();
}

juce::PopupMenu PresetComboBox::buildStateMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&menuLookAndFeel);
    menu.addItem (1, "Reset to Original State", resetEnabled);
    if (presetItemsShown)
    {
        menu.addSeparator();
        menu.addItem (2, "Save As New Global User Preset...", true);
        // Overwriting or renaming applies to user presets only; a factory preset is never written.
        menu.addItem (3, "Overwrite/Rename Selected User Preset...", userPresetSelected);
        menu.addItem (4, "Delete Selected User Preset", deleteEnabled);
        menu.addSeparator();
        menu.addItem (8, "Save As Default State", true);
        menu.addItem (9, "Revert Default State To Factory Setting", revertEnabled);
        menu.addSeparator();
        menu.addItem (5, "Copy State (Ctrl+C)", true);
        menu.addItem (6, "Paste State (Ctrl+V)", true);
        menu.addItem (7, "Share State...", true);
    }
    return menu;
}

void PresetComboBox::showStateMenu()
{
    juce::Component::SafePointer<PresetComboBox> safeThis (this);
    buildStateMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safeThis] (int id) {
        if (safeThis != nullptr)
            safeThis->deliverStateMenuResult (id);
    });
}

void PresetComboBox::deliverStateMenuResult (int id)
{
    // With no parent, or one that is no StateMenuHandler, the cast gives null and the choice is
    // dropped.
    if (auto* handler = dynamic_cast<StateMenuHandler*> (getParentComponent()))
        handler->handleStateMenuResult (id, this);
}

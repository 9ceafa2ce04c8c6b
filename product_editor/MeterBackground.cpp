/*
 * Turns clicks, wheel turns and popup answers into changes of one selected index. Each of these
 * routes ends in selectAndNotify, which stores the index before it tells the listeners, so a
 * listener can read the new one back from the panel. A listener may delete the panel during the
 * call, so no handler here touches a member after notifying.
 */
#include "product_editor/MeterBackground.h"

MeterBackground::MeterBackground() = default;

MeterBackground::~MeterBackground()
{
    listeners.clear();
}

void MeterBackground::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void MeterBackground::removeListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.remove (listener);
}

void MeterBackground::setActive (bool shouldBeActive)
{
    if (active == shouldBeActive)
        return;
    active = shouldBeActive;
    repaint();
}

void MeterBackground::notifyModeChanged()
{
    // The checker notices when a listener deletes this panel; callChecked then stops instead of
    // going on through a list that died with it.
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [this] (Listener& l) { l.meterModeChanged (this); });
}

void MeterBackground::notifyAltClicked()
{
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [this] (Listener& l) { l.meterAltClicked (this); });
}

void MeterBackground::selectAndNotify (int index)
{
    selectedIndex = juce::jlimit (0, countModes(), index);
    notifyModeChanged();
}

void MeterBackground::mouseMove (const juce::MouseEvent& event)
{
    hovered = getLocalBounds().contains (event.getPosition());
}

void MeterBackground::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
}

void MeterBackground::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
    {
        showModeMenu (event.getScreenPosition());
        return;
    }
    if (! event.mods.isLeftButtonDown())
        return;
    if (event.mods.isAltDown())
    {
        notifyAltClicked();
        return;
    }
    // Set before the notification, because the panel may be gone once selectAndNotify returns.
    pressed = true;
    const int count = countModes();
    // With 3 modes and index 2, the lower half asks for min(3, 2) = 2 and still notifies; the
    // upper half asks for 1. With no modes the lower half asks for min(1, -1) = -1, which
    // selectAndNotify raises to 0.
    if ((float) event.position.y < (float) getHeight() * 0.5f)
        selectAndNotify (juce::jmin (count, juce::jmax (selectedIndex - 1, 0)));
    else
        selectAndNotify (juce::jmin (selectedIndex + 1, count - 1));
}

void MeterBackground::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
}

void MeterBackground::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled() || wheel.deltaY == 0.0f)
        return;
    int direction = wheel.deltaY > 0.0f ? 1 : -1;
    // An unreversed wheel turned up steps back: deltaY 0.3 gives 1, flipped to -1, so index 2
    // becomes 1. A reversed one keeps the sign and steps forward. The size of deltaY does not
    // matter; one event moves by one at the most.
    if (! wheel.isReversed)
        direction = -direction;
    if (direction > 0 && selectedIndex + 1 < countModes())
        selectAndNotify (selectedIndex + 1);
    else if (direction < 0 && selectedIndex > 0)
        selectAndNotify (selectedIndex - 1);
}

juce::PopupMenu MeterBackground::createModeMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (popupLookAndFeel);
    // Ids start at 1 because a popup answers 0 when it is dismissed without a choice.
    for (int i = 0; i < modeNames.size(); ++i)
        menu.addItem (i + 1, modeNames[i], true, i == selectedIndex);
    return menu;
}

std::function<void (int)> MeterBackground::createModeMenuCallback()
{
    return [safeThis = juce::Component::SafePointer<MeterBackground> (this)] (int result)
    {
        if (result > 0 && safeThis != nullptr)
            safeThis->selectAndNotify (result - 1);
    };
}

void MeterBackground::showModeMenu (juce::Point<int> screenPosition)
{
    createModeMenu().showMenuAsync (juce::PopupMenu::Options()
                                        .withTargetScreenArea ({ screenPosition.x, screenPosition.y, 1, 1 })
                                        .withItemThatMustBeVisible (selectedIndex + 1),
                                    createModeMenuCallback());
}

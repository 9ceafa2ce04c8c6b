#include "ui/ComboSlider.h"

ComboSlider::ComboSlider() : juce::ComboBox (juce::String())
{
    setRepaintsOnMouseActivity (false);
    setPaintingIsUnclipped (true);
    setBufferedToImage (false);
}

ComboSlider::~ComboSlider() = default;

void ComboSlider::selectIndex (int index)
{
    setSelectedItemIndex (index, juce::sendNotificationAsync);
}

void ComboSlider::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isAltDown())
    {
        selectIndex (defaultItemIndex);
        altClicked = true;
    }
    wasDragged = false;
    // The text label reports its clicks too (the box listens to it): positions are taken in the box's frame.
    stepOrigin = e.getEventRelativeTo (this).getPosition();
}

void ComboSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;
    const auto position = e.getEventRelativeTo (this).getPosition();
    const int dy = position.y - stepOrigin.y;
    const int selected = getSelectedItemIndex();
    if (dy > dragStep && selected + 1 < getNumItems())
        selectIndex (selected + 1);
    else if (dy < -dragStep && selected > 0)
        selectIndex (selected - 1);
    else
        return;
    stepOrigin = position;
    wasDragged = true;
}

void ComboSlider::mouseUp (const juce::MouseEvent& e)
{
    if (wasDragged || altClicked)
    {
        altClicked = false;
        return;
    }
    // A plain click opens the list now, on release.
    juce::ComboBox::mouseDown (e);
}

void ComboSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled() || wheel.deltaY == 0.0f || wheel.isSmooth)
        return;
    // A wheel over the text label reaches the box twice: passed up from the label (the box is the event
    // component) and as the label's mouse listener (the label is). Only the first acts; events that arose on
    // the box itself do nothing.
    if (e.eventComponent != this || e.originalComponent == this)
        return;

    const bool up = (wheel.deltaY > 0.0f) != wheel.isReversed;
    const int selected = getSelectedItemIndex();
    if (up && selected > 0)
        selectIndex (selected - 1);
    else if (! up && selected + 1 < getNumItems())
        selectIndex (selected + 1);
}

#include "ui/BetterSlider.h"

#include "ui/DrawValueArc.h"

BetterSlider::BetterSlider (const juce::String& name) : juce::Slider (name)
{
    setOpaque (false);
    setRepaintsOnMouseActivity (false);
    setBufferedToImage (true);
}

BetterSlider::~BetterSlider() = default;

void BetterSlider::setParameter (Parameter* p, int index)
{
    ParamManagerComponent::setParameter (p, index);
    if (p == nullptr)
        return;

    // The limited range comes back the right way round for inverted parameters.
    float low = 0.0f, high = 1.0f;
    p->getLimitedRangeNormalised (low, high);
    ruler.setRange (low, high);

    const int steps = p->getNumSteps();
    setRange (low, high, steps > 1 ? 1.0 / (steps - 1) : 0.0);
    setValue (snapValue (p->getNormalisedValue(), notDragging), juce::dontSendNotification);
    wheelStep = p->getNormalisedInterval (true);
    setDoubleClickReturnValue (true, p->valueToNormalised (p->getDefault()), juce::ModifierKeys::altModifier);
    // Stepped parameters keep the owner's choice; continuous ones take typed values.
    if (steps == 0)
        setTextBoxIsEditable (true);
}

void BetterSlider::refreshFromParameter()
{
    setParameter (parameter, parameterIndex);
    updateText();
    repaint();
}

void BetterSlider::setValueSnapped (double value, juce::NotificationType notification)
{
    setValue (snapValue (value, notDragging), notification);
}

void BetterSlider::setScale (float s)
{
    if (s == scale)
        return;
    scale = s;
    if (s != ruler.getScale())
        ruler.setScale (s);
    resized();
}

void BetterSlider::setShowMarker (bool shouldShow)
{
    showMarker = shouldShow;
    repaint();
}

void BetterSlider::setMarkerPosition (float proportion)
{
    markerPosition = proportion;
    repaint();
}

double BetterSlider::snapValue (double attemptedValue, juce::Slider::DragMode)
{
    if (parameter == nullptr || parameter->getSnapValues().empty() || ! mouseIsDown)
        return attemptedValue;
    const juce::ModifierKeys mods (lastModifiers);
    const bool freeingKeyHeld = mods.isCtrlDown() || mods.isRightButtonDown();
    if (steppedMode == freeingKeyHeld)
        return attemptedValue;
    return parameter->nearestSnapNormalised ((float) attemptedValue);
}

double BetterSlider::getValueFromText (const juce::String& text)
{
    float n = 0.0f;
    if (parameter != nullptr && parameter->textToNormalised (text, n))
        return n;
    return getValue();
}

juce::String BetterSlider::getTextFromValue (double v)
{
    if (parameter == nullptr)
        return juce::String (v, 2);
    return parameter->valueToTextWithUnit (parameter->normalisedToValue ((float) v));
}

int BetterSlider::getKnobHeight() const
{
    const int box = getTextBoxPosition() == NoTextBox ? 0 : getTextBoxHeight();
    return juce::jmax (0, getHeight() - box);
}

void BetterSlider::paintMarker (juce::Graphics& g, int w, int h)
{
    if (showMarker)
        drawValueArc (g, w, h, markerPosition, scale);
}

void BetterSlider::paintOverChildren (juce::Graphics& g)
{
    juce::Slider::paint (g);
    paintMarker (g, getWidth(), getKnobHeight());
}

void BetterSlider::resized()
{
    juce::Slider::resized();
    ruler.setBounds (0, 0, getWidth(), getKnobHeight());
}

void BetterSlider::mouseDown (const juce::MouseEvent& e)
{
    mouseIsDown = true;
    lastModifiers = e.mods.getRawFlags();
    juce::Slider::mouseDown (e);
}

void BetterSlider::mouseDrag (const juce::MouseEvent& e)
{
    mouseIsDown = true;
    lastModifiers = e.mods.getRawFlags();
    if (isEnabled())
        juce::Slider::mouseDrag (e);
}

void BetterSlider::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);
    mouseIsDown = false;
}

void BetterSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY == 0.0f || ! isEnabled() || getMaximum() <= getMinimum())
        return;
    // A bar's value box reports the wheel to the slider twice: passed up (the slider is the event component)
    // and as the box's mouse listener (the box is). Only the first acts.
    if (e.eventComponent != this)
        return;
    // Vertical-drag knobs and bars take the wheel only through their value box.
    const auto style = getSliderStyle();
    if ((style == LinearBarVertical || style == RotaryVerticalDrag) && e.originalComponent == this)
        return;

    const double current = getValue();
    const double target = juce::NormalisableRange<double> (getMinimum(), getMaximum(), getInterval())
                              .snapToLegalValue (snapValue (wheelTarget (e, wheel), notDragging));
    if (target == current)
        return;

    // One gesture around one change. Replaying the slider's mouse-down would move a bar to the pointer first.
    ScopedDragNotification gesture (*this);
    setValue (target, juce::sendNotificationSync);
}

double BetterSlider::wheelTarget (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const double current = getValue();
    const bool ctrl = e.mods.isCtrlDown();
    const bool stepwise = steppedMode != ctrl;
    // Up moves towards the slider's maximum, except over an inverted parameter in stepped mode (there the
    // wheel follows the plain value); a reversed wheel turns it round once more.
    double sign = wheel.deltaY > 0.0f ? 1.0 : -1.0;
    if (steppedMode && parameter != nullptr && (parameter->getTypeFlags() & Parameter::inverted) != 0)
        sign = -sign;
    if (wheel.isReversed)
        sign = -sign;

    double target = current;
    if (stepwise && parameter != nullptr && ! parameter->getSnapValues().empty())
    {
        // Snap points step in the order the parameter lists them (plain values, ascending).
        const auto& snaps = parameter->getSnapValues();
        const auto position = [this, &snaps] (int i) { return (double) parameter->valueToNormalised (snaps[(size_t) i]); };
        int i = parameter->snapIndexForNormalised ((float) current);
        const double onSnap = position (i);
        // From between two snap points the first step lands on the next one in the wheel's direction.
        const double direction = wheel.isSmooth ? 0.0 : sign;
        if (direction > 0.0 && current >= onSnap)
            ++i;
        else if (direction < 0.0 && onSnap >= current)
            --i;
        target = position (juce::jlimit (0, (int) snaps.size() - 1, i));
    }
    else if (getInterval() == 0.0)
    {
        double delta = std::abs (wheel.deltaY) * sign * 2.0 * 256.0 / 120.0 * wheelStep;
        if (e.mods.isShiftDown() && ! ctrl)
            delta *= 0.1;
        target = current + delta;
    }
    else if (! wheel.isSmooth)
    {
        target = current + sign * getInterval();
    }
    return juce::jlimit (getMinimum(), getMaximum(), target);
}

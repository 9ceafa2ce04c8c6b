#include "product_editor/GenericMeter.h"

#include "ui/Palette.h"

GenericMeter::GenericMeter()
{
    auto setUp = [this] (juce::Label& label, juce::LookAndFeel& look, const juce::String& text, juce::Colour colour)
    {
        label.setLookAndFeel (&look);
        label.setText (text, juce::dontSendNotification);
        label.setColour (juce::Label::textColourId, colour);
        label.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (label);
    };
    setUp (captionLabel, listLook, "-", Palette::white);
    setUp (valueLabel, largeLabelLook, {}, Palette::white);
    setUp (unitLabel, listLook, "-", Palette::grey);
    valueLabel.setJustificationType (juce::Justification::centred);
    unitLabel.setJustificationType (juce::Justification::right);
}

GenericMeter::~GenericMeter()
{
    listeners.clear();
    for (auto* label : { &valueLabel, &unitLabel, &captionLabel })
        label->setLookAndFeel (nullptr);
}

void GenericMeter::setScale (float s)
{
    applyScale (s, true);
    scaleLooks (s);
}

void GenericMeter::scaleLooks (float s)
{
    listLook.scale = s;
    largeLabelLook.scale = s;
    smallLabelLook.scale = s;
}

void GenericMeter::setStereo (bool shouldBeStereo)
{
    stereo = shouldBeStereo;
    resized();
}

void GenericMeter::setMaximum (float newMaximum)
{
    maximum = newMaximum;
}

void GenericMeter::setWarningLevel (float level)
{
    warningLevel = level;
}

void GenericMeter::setMaximumAndWarning (float value)
{
    setMaximum (value);
    setWarningLevel (value);
}

void GenericMeter::resetRange (bool repaintNow)
{
    firstRange = { firstValue, firstValue };
    secondRange = { secondValue, secondValue };
    if (repaintNow)
        repaint();
}

void GenericMeter::setCaptionAndUnit (const juce::String& caption, const juce::String& unit)
{
    captionLabel.setText (caption, juce::dontSendNotification);
    unitLabel.setText (unit, juce::dontSendNotification);
}

void GenericMeter::setScaleMarks (const juce::Array<float>&, const juce::Array<float>&, const juce::Array<float>&, const juce::StringArray&,
                                  float, float)
{
}

void GenericMeter::setScaleMarksAutoRange (const juce::Array<float>&, const juce::Array<float>&, const juce::Array<float>&,
                                           const juce::StringArray&)
{
}

void GenericMeter::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void GenericMeter::removeListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.remove (listener);
}

void GenericMeter::setColourZones (const MeterColourZones* zones)
{
    colourZones = zones;
}

void GenericMeter::setValueText (float value, const juce::String& text)
{
    valueTextValue = value;
    valueText = text;
    valueTextEnabled = true;
}

void GenericMeter::feedMono (float value, bool flush)
{
    setMonoValue (value);
    heldFirst = juce::jmax (heldFirst, value);
    if (flush)
    {
        setMonoText (heldFirst);
        heldFirst = std::numeric_limits<float>::lowest();
    }
}

void GenericMeter::feedStereo (float first, float second, bool flush)
{
    setStereoValue (first, second);
    heldFirst = juce::jmax (heldFirst, first);
    heldSecond = juce::jmax (heldSecond, second);
    if (flush)
    {
        setStereoText (heldFirst, heldSecond);
        heldFirst = std::numeric_limits<float>::lowest();
        heldSecond = std::numeric_limits<float>::lowest();
    }
}

void GenericMeter::extendRanges (float first, float second)
{
    firstRange = firstRange.getUnionWith (first);
    secondRange = secondRange.getUnionWith (second);
}

juce::String GenericMeter::formatValue (float value, int decimals) const
{
    if (valueTextEnabled && value == valueTextValue)
        return valueText;
    const juce::String text (value, decimals);
    const juce::String zero (0.0f, decimals);
    return text == "-" + zero ? zero : text;
}

int GenericMeter::storeValues (float first, float second, bool setSecond)
{
    int changed = 0;
    if (first != firstValue)
    {
        firstRange = firstRange.getUnionWith (firstValue);
        firstValue = first;
        changed |= 1;
    }
    if (setSecond && second != secondValue)
    {
        secondRange = secondRange.getUnionWith (secondValue);
        secondValue = second;
        changed |= 2;
    }
    if (changed != 0)
        startRangesIfNeeded();
    return changed;
}

void GenericMeter::startRangesIfNeeded()
{
    if (rangeInitialised)
        return;
    firstRange = { firstValue, firstValue };
    secondRange = { secondValue, secondValue };
    rangeInitialised = true;
}

void GenericMeter::mouseDown (const juce::MouseEvent& event)
{
    // The owner may delete the meter from a callback: the checker stops the loop then.
    juce::Component::BailOutChecker checker (this);
    if (event.mods.isRightButtonDown())
        listeners.callChecked (checker, [this, &event] (Listener& l) { l.meterMenuRequested (event, this); });
}

void GenericMeter::mouseUp (const juce::MouseEvent& event)
{
    juce::Component::BailOutChecker checker (this);
    if (event.mods.isLeftButtonDown())
        listeners.callChecked (checker, [this] (Listener& l) { l.meterClicked (this); });
}

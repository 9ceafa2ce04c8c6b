/*
 * Draws a captioned value box and keeps its text apart from its numbers. The value setters hand
 * their numbers to storeValues, while the text methods format and colour the label. Geometry comes
 * from unscaled constants multiplied by the current scale, with layOutCaption choosing the row
 * that resized gives to value and unit.
 */
#include "product_editor/BoxMeter.h"

#include "product_editor/ScaledPixels.h"
#include "ui/Palette.h"

namespace
{
    constexpr float captionTop = 3.0f, captionHeight = 16.0f, valueRowFromBottom = 26.0f, rowHeight = 20.0f, unitWidthPx = 20.0f,
                    valueRightSpace = 16.0f, unitGap = 4.0f, cornerSize = 3.0f;
}

BoxMeter::BoxMeter()
{
    captionLabel.setJustificationType (juce::Justification::centredBottom);
    captionLabel.setColour (juce::Label::textColourId, juce::Colour (0xffaaaaaa));
    // Without a border the number ends exactly at the label's right edge, so unitGap alone sets
    // its distance from the unit.
    valueLabel.setBorderSize ({ 0, 0, 0, 0 });
    valueLabel.setJustificationType (juce::Justification::bottomRight);
    unitLabel.setLookAndFeel (&smallLabelLook);
    unitLabel.setBorderSize ({ 0, 0, 0, 0 });
    unitLabel.setJustificationType (juce::Justification::bottomLeft);
}

void BoxMeter::setScale (float s)
{
    scaleLooks (s);
    applyScale (s, false);
}

void BoxMeter::setStereoValue (float first, float second)
{
    storeValues (first, second, true);
}

void BoxMeter::setMonoValue (float value)
{
    storeValues (value, 0.0f, false);
}

void BoxMeter::setMonoText (float value)
{
    // The zone colour replaces valueColour itself, so it overrides an earlier setValueColour and
    // is also what a later setStereoText uses when there is no warning.
    if (colourZones != nullptr)
        valueColour = colourZones->colourAt (firstValue);
    valueLabel.setColour (juce::Label::textColourId, valueColour);
    valueLabel.setText (formatValue (value, decimals), juce::dontSendNotification);
}

void BoxMeter::setStereoText (float first, float second)
{
    // The arguments decide only the warning; the printed numbers are the stored ones.
    const bool warning = first >= warningLevel || second >= warningLevel;
    valueLabel.setColour (juce::Label::textColourId, warning ? Palette::pink : valueColour);
    valueLabel.setText (juce::String (firstValue, decimals) + "  " + juce::String (secondValue, decimals), juce::dontSendNotification);
}

void BoxMeter::setValueColour (juce::Colour colour)
{
    valueColour = colour;
    valueLabel.setColour (juce::Label::textColourId, colour);
}

void BoxMeter::paint (juce::Graphics& g)
{
    // JUCE's isShowing() needs a desktop window; a hidden meter is the case that matters here.
    if (! isVisible())
        return;
    g.setColour (Palette::charcoal);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerSize * scale);
}

int BoxMeter::layOutCaption (bool valueRowAtBottom)
{
    const auto s = scale;
    const bool hasCaption = captionLabel.getText().isNotEmpty();
    if (hasCaption)
        captionLabel.setBounds (0, scaledPx (captionTop, s), getWidth(), scaledPx (captionHeight, s));
    else
        captionLabel.setBounds (0, 0, getWidth(), 0);
    // Without a caption the row moves to the top, unless the caller asks for the bottom. A
    // captioned box 60 high at scale 1 puts it at 60 - 26 = 34.
    return hasCaption || valueRowAtBottom ? getHeight() - scaledPx (valueRowFromBottom, s) : 0;
}

void BoxMeter::resized()
{
    GenericMeter::resized();
    const auto s = scale;
    const int row = layOutCaption (false);
    const int unitWidth = scaledPx (unitWidthPx, s);
    // The unit's width is taken off first, so the unit stays inside the box: at scale 1 and width
    // 120 the value is 84 wide and the unit spans 88 to 108.
    valueLabel.setBounds (0, row, getWidth() - scaledPx (valueRightSpace, s) - unitWidth, scaledPx (rowHeight, s));
    unitLabel.setBounds (valueLabel.getRight() + scaledPx (unitGap, s), row, unitWidth, scaledPx (rowHeight, s));
}

#include "product_editor/GRMeterBackground.h"

#include "product_editor/ScaledPixels.h"
#include "ui/EmbeddedFonts.h"

namespace
{
    constexpr float hintX = 8.0f, upperHintY = 10.0f, hintSize = 10.0f, lowerHintFromBottom = 20.0f, textRight = 17.0f, minusBaseline = 19.0f,
                    plusBaselineFromBottom = 11.0f, fontHeight = 19.0f;
}

GRMeterBackground::GRMeterBackground()
{
    setBufferedToImage (true);
}

GRMeterBackground::~GRMeterBackground() = default;

void GRMeterBackground::setScale (float s)
{
    panelLook.scale = s;
    MeterBackground::setScale (s);
}

juce::Rectangle<int> GRMeterBackground::getUpperHintArea() const
{
    return { scaledPx (hintX, scale), scaledPx (upperHintY, scale), scaledPx (hintSize, scale), scaledPx (hintSize, scale) };
}

juce::Rectangle<int> GRMeterBackground::getLowerHintArea() const
{
    return { scaledPx (hintX, scale), getHeight() - scaledPx (lowerHintFromBottom, scale), scaledPx (hintSize, scale), scaledPx (hintSize, scale) };
}

void GRMeterBackground::refreshHints (juce::Point<int> position)
{
    bool upper = false, lower = false;
    if (getLocalBounds().contains (position))
    {
        if ((float) position.y < (float) getHeight() * 0.5f)
            upper = selectedIndex > 0;
        else
            lower = selectedIndex < countModes() - 1;
    }
    if (upper != upperHint)
    {
        upperHint = upper;
        repaint (getUpperHintArea());
    }
    if (lower != lowerHint)
    {
        lowerHint = lower;
        repaint (getLowerHintArea());
    }
}

void GRMeterBackground::mouseMove (const juce::MouseEvent& event)
{
    MeterBackground::mouseMove (event);
    refreshHints (event.getPosition());
}

void GRMeterBackground::mouseExit (const juce::MouseEvent& event)
{
    MeterBackground::mouseExit (event);
    if (upperHint)
        repaint (getUpperHintArea());
    if (lowerHint)
        repaint (getLowerHintArea());
    upperHint = lowerHint = false;
}

void GRMeterBackground::mouseDown (const juce::MouseEvent& event)
{
    juce::Component::SafePointer<GRMeterBackground> safeThis (this);
    MeterBackground::mouseDown (event);
    if (safeThis != nullptr)
        refreshHints (event.getPosition());
}

void GRMeterBackground::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    juce::Component::SafePointer<GRMeterBackground> safeThis (this);
    MeterBackground::mouseWheelMove (event, wheel);
    if (safeThis != nullptr)
        refreshHints (event.getPosition());
}

void GRMeterBackground::paint (juce::Graphics& g)
{
    const auto s = scale;
    panelLook.drawRecessedPanel (g, 0, 0, getWidth(), getHeight(), active);
    if (! upperHint && ! lowerHint)
        return;
    g.setColour (hintColour.withMultipliedBrightness (active ? 1.0f : 0.3f));
    g.setFont (EmbeddedFonts::getBoldFont (fontHeight * s));
    const int x = scaledPx (textRight, s);
    if (upperHint)
        g.drawSingleLineText ("-", x, scaledPx (minusBaseline, s), juce::Justification::right);
    if (lowerHint)
        g.drawSingleLineText ("+", x, getHeight() - scaledPx (plusBaselineFromBottom, s), juce::Justification::right);
}

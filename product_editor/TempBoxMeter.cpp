#include "product_editor/TempBoxMeter.h"

#include "product_editor/ScaledPixels.h"
#include "ui/Palette.h"

namespace
{
    constexpr float valueRowFromBottom = 26.0f, rowHeight = 20.0f, unitWidthPx = 20.0f, valueRightSpace = 16.0f, unitGap = 4.0f,
                    unitDrop = 2.0f, unitHeight = 18.0f;

    // The mercury, in pixels at scale 1: a bulb and a column rising from inside it.
    constexpr float bulbX = 37.0f, bulbY = 55.5f, bulbSize = 9.0f;
    constexpr float columnX = 40.0f, columnBottomY = 57.0f, columnWidth = 3.0f, columnBase = 4.0f, columnTravel = 28.0f;

    const juce::Colour outlineColour (0xff444444);
}

TempBoxMeter::TempBoxMeter() = default;

const juce::Path& TempBoxMeter::getThermometerOutline()
{
    static const juce::Path outline = createThermometerOutline();
    return outline;
}

juce::Path TempBoxMeter::createThermometerOutline()
{
    constexpr float centreX = 540.0f;
    const float pi = juce::MathConstants<float>::pi;
    juce::Path p;

    // One closed outline of tube and bulb, drawn clockwise (screen coordinates): the rounded top of the tube,
    // down its right side to where it meets the bulb, round the bulb, up the left side.
    auto addOutline = [&p, pi] (float halfWidth, float capCentreY, float bulbCentreY, float bulbRadius, bool clockwise)
    {
        const float junction = std::asin (halfWidth / bulbRadius);
        const float junctionY = bulbCentreY - std::sqrt (bulbRadius * bulbRadius - halfWidth * halfWidth);
        if (clockwise)
        {
            p.startNewSubPath (centreX - halfWidth, capCentreY);
            p.addCentredArc (centreX, capCentreY, halfWidth, halfWidth, 0.0f, -pi * 0.5f, pi * 0.5f);
            p.lineTo (centreX + halfWidth, junctionY);
            p.addCentredArc (centreX, bulbCentreY, bulbRadius, bulbRadius, 0.0f, junction, 2.0f * pi - junction);
        }
        else
        {
            // The same shape the other way round, so that under non-zero winding it cuts a hollow.
            p.startNewSubPath (centreX + halfWidth, capCentreY);
            p.addCentredArc (centreX, capCentreY, halfWidth, halfWidth, 0.0f, pi * 0.5f, -pi * 0.5f);
            p.lineTo (centreX - halfWidth, junctionY);
            p.addCentredArc (centreX, bulbCentreY, bulbRadius, bulbRadius, 0.0f, 2.0f * pi - junction, junction);
        }
        p.closeSubPath();
    };

    addOutline (45.0f, 183.0f, 543.125f, 89.875f, true);      // x 450.125..629.875, y 138..633
    addOutline (25.0f, 183.25f, 542.875f, 69.875f, false);    // x 470.125..609.875, y 158.25..612.75

    constexpr float markLeft = 610.375f, markWidth = 85.25f, markHeight = 19.75f;
    for (const float centreY : { 194.0f, 314.0f, 434.0f })
        p.addRoundedRectangle (markLeft, centreY - markHeight * 0.5f, markWidth, markHeight, markHeight * 0.5f);

    p.setUsingNonZeroWinding (true);
    return p;
}

juce::Rectangle<float> TempBoxMeter::getThermometerArea (float s)
{
    return { 34.0f * s, 20.0f * s, 21.0f * s, 53.0f * s };
}

juce::Rectangle<int> TempBoxMeter::getThermometerRepaintArea (float s)
{
    return { scaledPx (25.0f, s), scaledPx (20.0f, s), scaledPx (21.0f, s), scaledPx (53.0f, s) };
}

void TempBoxMeter::setMonoValue (float value)
{
    if (storeValues (value, 0.0f, false) != 0)
        repaint (getThermometerRepaintArea (scale));
}

void TempBoxMeter::setStereoValue (float first, float second)
{
    if (first == firstValue)
        return;
    storeValues (first, second, true);
    repaint (getThermometerRepaintArea (scale));
}

void TempBoxMeter::paint (juce::Graphics& g)
{
    BoxMeter::paint (g);
    const auto s = scale;

    const auto& outline = getThermometerOutline();
    if (! g.getClipBounds().isEmpty() && ! outline.isEmpty())
    {
        g.setColour (outlineColour);
        const auto area = getThermometerArea (s);
        g.fillPath (outline, outline.getTransformToScaleToFit (area, true, juce::Justification::centred));
    }

    // A maximum not above 0 (or a value that is not a number) gives no fraction: the column stays empty.
    float fraction = maximum > 0.0f ? firstValue / maximum : 0.0f;
    fraction = std::isfinite (fraction) ? juce::jlimit (0.0f, 1.0f, fraction) : (firstValue > 0.0f ? 1.0f : 0.0f);
    const float e = columnTravel * s * fraction;

    g.setColour (firstValue >= maximum || secondValue >= maximum ? Palette::pink : valueColour);
    g.fillEllipse (bulbX * s, bulbY * s, bulbSize * s, bulbSize * s);
    g.fillRoundedRectangle (columnX * s, columnBottomY * s - e, columnWidth * s, columnBase * s + e, s);
}

void TempBoxMeter::resized()
{
    GenericMeter::resized();
    const auto s = scale;
    const int row = layOutCaption (true);
    const int unitWidth = scaledPx (unitWidthPx, s);
    valueLabel.setBounds (0, row, getWidth() - scaledPx (valueRightSpace, s) - unitWidth, scaledPx (rowHeight, s));
    unitLabel.setBounds (valueLabel.getRight() + scaledPx (unitGap, s), row + scaledPx (unitDrop, s), unitWidth, scaledPx (unitHeight, s));
}

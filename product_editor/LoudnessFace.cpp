/*
 * Draws four channel values against one vertical scale and prints the spread between two of them
 * underneath. The band and the lines get their heights from columnY, which like the text strip
 * builds on getColumn, so they all move together when the scale or the content area changes. paint
 * works from back to front: background, band, lines, text.
 */
#include "product_editor/LoudnessFace.h"

#include "product_editor/ScaledPixels.h"
#include "ui/EmbeddedFonts.h"

namespace
{
    constexpr float stripHeight = 20.0f, fontHeight = 13.0f, lineThickness = 2.0f, bandAlpha = 0.25f;
}

// The trim is capped at the content height, so an area shorter than the strip gives an empty
// column, not a negative height.
juce::Rectangle<float> LoudnessFace::getColumn() const noexcept
{
    return contentArea.withTrimmedBottom (juce::jmin ((float) scaledPx (stripHeight, scale), juce::jmax (0.0f, contentArea.getHeight())));
}

// rangeUpper is at the top: with a range of -40 to 0 and a span of 40, a value of -10 gives 10 /
// 40, a quarter of the way down. A span of 0 skips the division and puts every value at the
// bottom.
float LoudnessFace::columnY (float value) const noexcept
{
    const auto column = getColumn();
    const float v = juce::jlimit (rangeLower, rangeUpper, limitedForDrawing (value));
    const float fraction = rangeSpan > 0.0f ? (rangeUpper - v) / rangeSpan : 1.0f;
    return column.getY() + fraction * column.getHeight();
}

juce::String LoudnessFace::rangeText() const
{
    // Ends of -20 and -8.5 read "11.5"; two infinite ends subtract to NaN and so give the dash as
    // well.
    const float lra = getValue (3) - getValue (2);
    return std::isfinite (lra) ? juce::String (std::abs (lra), 1) : juce::String ("-");
}

void LoudnessFace::paint (juce::Graphics& g)
{
    const auto s = scale;
    const auto column = getColumn();
    g.setColour (backgroundColour);
    g.fillRect (column);

    const float low = columnY (getValue (2)), high = columnY (getValue (3));
    g.setColour (barColour.withMultipliedAlpha (bandAlpha));
    // The edges are sorted because y grows downwards and the two ends may arrive swapped.
    g.fillRect (juce::Rectangle<float>::leftTopRightBottom (column.getX(), juce::jmin (low, high), column.getRight(), juce::jmax (low, high)));

    const float thickness = lineThickness * s;
    const juce::Colour lineColours[2] = { textColour, barColour };
    for (int channel = 0; channel < 2; ++channel)
    {
        g.setColour (lineColours[channel]);
        const float y = columnY (getValue (channel));
        // The intersection keeps a line at either end of the range from spilling out of the
        // column; half its thickness is cut there.
        g.fillRect (juce::Rectangle<float> (column.getX(), y - thickness * 0.5f, column.getWidth(), thickness).getIntersection (column));
    }

    const auto strip = juce::Rectangle<float> (contentArea.getX(), column.getBottom(), contentArea.getWidth(), (float) scaledPx (stripHeight, s))
                           .toNearestInt();
    g.setColour (textColour);
    g.setFont (EmbeddedFonts::getBoldFont (fontHeight * s));
    g.drawText ("LRA", strip, juce::Justification::centredLeft, false);
    g.drawText (rangeText(), strip, juce::Justification::centred, false);
    g.drawText ("LU", strip, juce::Justification::centredRight, false);
}

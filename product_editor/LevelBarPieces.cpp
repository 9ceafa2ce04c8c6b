/*
 * Builds the shapes of a level face as rectangles and a path, then fills them in paint(). The
 * shapes take their y from yWithin(), which limits a value to the range before converting it; a
 * higher value has a smaller y. The fills run from the background to the peak mark, so later
 * pieces cover earlier ones.
 */
#include "product_editor/LevelBarPieces.h"

#include "product_editor/ScaledPixels.h"

namespace
{
    constexpr float lineThickness = 2.0f, triangleSize = 6.0f, triangleSpace = 8.0f;
}

float LevelBarPieces::yWithin (float value) const noexcept
{
    return valueToY (juce::jlimit (rangeLower, rangeUpper, limitedForDrawing (value)));
}

juce::Rectangle<float> LevelBarPieces::barFrom (float value, float x, float width) const noexcept
{
    const float top = yWithin (value);
    return { x, top, width, juce::jmax (0.0f, contentArea.getBottom() - top) };
}

juce::Rectangle<float> LevelBarPieces::valueLine (float value, float x, float width, float thickness) const noexcept
{
    // The line hangs down from its value's y, so near the bottom of the range the intersection
    // cuts off what would leave the content area.
    return juce::Rectangle<float> (x, yWithin (value), width, thickness).getIntersection (contentArea);
}

juce::Rectangle<float> LevelBarPieces::peakSegment (float from, float to, float x, float width) const noexcept
{
    // The two values may come in either order; sorting their y positions keeps the height from
    // going negative.
    const float a = yWithin (from), b = yWithin (to);
    return juce::Rectangle<float>::leftTopRightBottom (x, juce::jmin (a, b), x + width, juce::jmax (a, b));
}

juce::Path LevelBarPieces::peakTriangle (float value, float tipX, float size) const
{
    const float y = yWithin (value);
    juce::Path p;
    p.addTriangle (tipX, y, tipX + size, y - size * 0.5f, tipX + size, y + size * 0.5f);
    return p;
}

void LevelBarPieces::paint (juce::Graphics& g)
{
    if (getPixelsPerDb() <= 0.0f)
        return;
    const auto s = scale;
    const float x = contentArea.getX();
    // Keeps a strip of 8 s free on the right for the peak mark: at scale 1 the triangle takes 6 px
    // after a gap of 1 px.
    const float width = juce::jmax (0.0f, contentArea.getWidth() - (float) scaledPx (triangleSpace, s));

    g.setColour (backgroundColour);
    g.fillRect (contentArea.withWidth (width));

    g.setColour (barColour.withMultipliedSaturation (0.5f).withMultipliedBrightness (0.3f));
    g.fillRect (barFrom (getValue (0), x, width));
    g.setColour (barColour);
    g.fillRect (valueLine (getValue (0), x, width, lineThickness * s));

    g.setColour (peakColour.withMultipliedAlpha (0.5f));
    g.fillRect (peakSegment (getValue (2), getValue (3), x + width * 0.25f, width * 0.5f));

    g.setColour (peakColour);
    g.fillRect (valueLine (getValue (1), x, width, lineThickness * s));
    g.fillPath (peakTriangle (getValue (1), x + width + 1.0f, triangleSize * s));
}

/*
 * Draws a dial's tick marks from a few stored settings. The size and the scale both lead to
 * updateDialArea, which works out the square that paint builds its tick paths on.
 */
#include "ui/RotaryRuler.h"

RotaryRuler::RotaryRuler()
{
    setInterceptsMouseClicks (false, false);
    setBufferedToImage (true);
}

RotaryRuler::~RotaryRuler() = default;

void RotaryRuler::setMarker (float value)
{
    if (value == marker)
        return;
    marker = value;
    // The component is cached as an image, so without this the old marker would stay on screen.
    repaint();
}

void RotaryRuler::setTickCount (int count)
{
    tickCount = count;
    repaint();
}

void RotaryRuler::setColourMode (int mode)
{
    colourMode = mode;
    repaint();
}

void RotaryRuler::setRange (float minimum, float maximum)
{
    if (minimum == rangeMin && maximum == rangeMax)
        return;
    rangeMin = minimum;
    rangeMax = maximum;
    repaint();
}

void RotaryRuler::setScale (float s)
{
    scale = s;
    updateDialArea();
}

void RotaryRuler::resized()
{
    updateDialArea();
}

void RotaryRuler::updateDialArea()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // A wide component centres the square: 100 x 60 gives x = 20.25 and side 60.
    if (w > h)
        dialArea = { (w + 0.5f - h) * 0.5f, 0.0f, h, h };
    else
        dialArea = { 0.0f, 0.0f, w, w };
}

namespace
{
    float radians (float degrees) { return degrees / 360.0f * juce::MathConstants<float>::twoPi; }

    juce::Colour faint (juce::Colour c)
    {
        // A tenth of the alpha: 221 becomes 22.
        return c.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (c.getAlpha() * 0.1f)));
    }

    void addTick (juce::Path& path, juce::Rectangle<float> area, float angleDegrees, float halfWidth, float inner)
    {
        const float a = radians (angleDegrees);
        // Inner is the hole's share of the radius, so 0.904 leaves a tick on the outer 9.6 % of
        // the rim.
        path.addPieSegment (area, a - halfWidth, a + halfWidth, inner);
    }
}

void RotaryRuler::paint (juce::Graphics& g)
{
    // Zero ticks would divide by zero in the step below.
    if (dialArea.isEmpty() || tickCount <= 0)
        return;

    // Ticks keep their apparent size on small dials.
    const float dialSize = dialArea.getWidth() / scale;
    // Tick width is an angle, chosen by unscaled size: 140 pixels at scale 2 count as 70 and take
    // 0.0552.
    const float c = dialSize < 60.0f ? 0.0644f : dialSize < 80.0f ? 0.0552f : 0.046f;
    const auto shadowOffset = juce::AffineTransform::translation (scale, scale);

    juce::Path small;
    // Both ends are included: 48 intervals of 5.5 degrees make 49 ticks.
    for (int i = 0; i <= tickCount; ++i)
        addTick (small, dialArea, startAngle + sweepAngle / (float) tickCount * (float) i, 0.4f * c, 0.904f);

    const auto gradient = [this] (juce::Colour from, juce::Colour to)
    {
        return juce::ColourGradient (from, dialArea.getX(), 0.0f, to, dialArea.getRight(), 0.0f, false);
    };
    const auto fillTicks = [&] (juce::Colour colour, juce::Colour faded, const juce::AffineTransform& transform)
    {
        if (colourMode == 0)
            g.setGradientFill (gradient (faded, colour));
        else if (colourMode == 1)
            g.setGradientFill (gradient (colour, faded));
        else
            g.setColour (colour);
        g.fillPath (small, transform);
    };
    // The shadow goes first so that the ticks cover it.
    fillTicks (shadowColour, faint (shadowColour), shadowOffset);
    fillTicks (tickColour, faint (tickColour), {});

    const auto largeArea = dialArea.expanded (0.5f * scale);
    juce::Path large;
    addTick (large, largeArea, startAngle, 0.6f * c, 0.88f);
    addTick (large, largeArea, startAngle + sweepAngle, 0.6f * c, 0.88f);
    // In a range of 0 to 10, marker 5 lands at 0 degrees. Equal ends are skipped because they
    // would divide by zero.
    if (marker > 0.0f && rangeMax != rangeMin)
        addTick (large, largeArea, (marker - rangeMin) * sweepAngle / (rangeMax - rangeMin) + startAngle, 0.6f * c, 0.88f);
    g.setColour (shadowColour);
    g.fillPath (large, shadowOffset);
    g.setColour (tickColour);
    g.fillPath (large);
}

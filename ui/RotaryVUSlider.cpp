/*
 * Keeps a band on the knob's rim in step with two levels. setLevels clamps and orders them,
 * updateRing rebuilds the path and marks the rim crossed by each moved end for repainting, and
 * painting fills the stored path. The geometry comes from two virtual methods, so a subclass can
 * reshape the ring and keep this flow.
 */
#include "ui/RotaryVUSlider.h"

RotaryVUSlider::RotaryVUSlider() : BetterSlider (juce::String())
{
    setBufferedToImage (false);
}

RotaryVUSlider::~RotaryVUSlider() = default;

void RotaryVUSlider::setLevels (float a, float b)
{
    a = juce::jlimit (0.0f, 1.0f, a);
    b = juce::jlimit (0.0f, 1.0f, b);
    const float low = juce::jmin (a, b), high = juce::jmax (a, b);
    if (low == levelLow && high == levelHigh)
        return;
    levelLow = low;
    levelHigh = high;
    updateRing();
}

void RotaryVUSlider::setVuColour (juce::Colour colour)
{
    if (colour == vuColour)
        return;
    vuColour = colour;
    repaint();
}

void RotaryVUSlider::setRingThickness (float thickness)
{
    ringThickness = thickness;
    repaint();
}

juce::Rectangle<float> RotaryVUSlider::getRingArea() const
{
    const float w = (float) getWidth(), h = (float) getKnobHeight();
    const float size = juce::jmin (w, h);
    return { w > h ? (w + 0.5f - h) * 0.5f : 0.0f, 0.0f, size, size };
}

float RotaryVUSlider::angleOf (float level) const
{
    // Level 0 lies at -132 degrees, 0.5 at twelve o'clock, 1 at +132.
    return juce::degreesToRadians (level * 264.0f - 132.0f);
}

void RotaryVUSlider::repaintRimBetween (float fromLevel, float toLevel)
{
    const float from = angleOf (fromLevel), to = angleOf (toLevel);
    if (from == to)
        return;
    juce::Path changed;
    // An end moving from 0.5 to 0.6, or back, covers just 26.4 degrees of rim.
    changed.addPieSegment (getRingArea(), juce::jmin (from, to), juce::jmax (from, to), 1.0f - 0.12f * ringThickness);
    repaint (changed.getBounds().getSmallestIntegerContainer());
}

void RotaryVUSlider::updateRing()
{
    ringPath.clear();
    ringPath.addPieSegment (getRingArea(), angleOf (levelLow), angleOf (levelHigh), 1.0f - 0.12f * ringThickness);
    // Must run before the previous levels are overwritten, or no change would be seen.
    repaintRimBetween (previousLow, levelLow);
    repaintRimBetween (previousHigh, levelHigh);
    previousLow = levelLow;
    previousHigh = levelHigh;
}

void RotaryVUSlider::fillRing (juce::Graphics& g)
{
    if (levelLow == levelHigh)
        return;
    g.setColour (vuColour);
    g.fillPath (ringPath);
    g.setOpacity (1.0f);
}

void RotaryVUSlider::paintOverChildren (juce::Graphics& g)
{
    juce::Slider::paint (g);
    fillRing (g);
    paintMarker (g, getWidth(), getKnobHeight());
}

void RotaryVUSlider::resized()
{
    BetterSlider::resized();
    updateRing();
    // A new size moves the whole ring, even when unchanged levels make updateRing repaint nothing.
    repaint();
}

/*
 * Gives the ring its own square and sweep, which the inherited updateRing picks up, and draws
 * everything in paint, beneath the children.
 */
#include "ui/RotaryVUSlider2.h"

RotaryVUSlider2::RotaryVUSlider2() = default;

RotaryVUSlider2::~RotaryVUSlider2() = default;

juce::Rectangle<float> RotaryVUSlider2::getRingArea() const
{
    return { 0.0f, 0.0f, (float) getWidth(), (float) getWidth() };
}

float RotaryVUSlider2::angleOf (float level) const
{
    // Level 0.25 gives -70 degrees.
    return juce::degreesToRadians (level * 280.0f - 140.0f);
}

void RotaryVUSlider2::paint (juce::Graphics& g)
{
    juce::Slider::paint (g);
    fillRing (g);
    paintMarker (g, getWidth(), getHeight());
}

void RotaryVUSlider2::resized()
{
    // Bypasses BetterSlider's resized, so the ruler is placed here.
    juce::Slider::resized();
    ruler.setBounds (getLocalBounds());
    updateRing();
    repaint();
}

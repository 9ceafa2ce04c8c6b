#include "ui/DrawValueArc.h"

#include <algorithm>

void drawValueArc (juce::Graphics& g, int width, int height, float position, float scale)
{
    // The width probe below is 0 for an empty area, which would make the band unbounded.
    if (width <= 0 || height <= 0)
        return;

    constexpr float innerProportion = 0.866f;
    constexpr float probeHalfAngle = 0.0144f;
    constexpr float halfWidthAngle = 0.048f;
    constexpr float minimumProbeWidth = 1.2f;

    const int size = std::min (width, height);
    const int x0 = width > height ? (int) (((float) width + 0.5f - (float) height) * 0.5f) : 0;
    const juce::Rectangle<float> knob ((float) x0, 0.0f, (float) size, (float) size);

    const auto angle = (float) (((double) position * 264.0 - 132.0) / 360.0 * juce::MathConstants<double>::twoPi);

    juce::Path path;
    path.addPieSegment (knob, -probeHalfAngle, probeHalfAngle, innerProportion);
    const float probeWidth = path.getBounds().getWidth();

    // Small knobs get a wider angle so the band stays visible.
    const float halfWidth = probeWidth < minimumProbeWidth ? minimumProbeWidth / probeWidth * halfWidthAngle : halfWidthAngle;

    path.clear();
    path.addPieSegment (knob, angle - halfWidth, angle + halfWidth, innerProportion);

    g.setColour (juce::Colour (0x25000000));
    g.fillPath (path, juce::AffineTransform::translation (scale, scale));
    g.setColour (juce::Colours::white);
    g.fillPath (path);
}

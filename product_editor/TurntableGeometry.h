#pragma once

#include <juce_graphics/juce_graphics.h>

/** Small geometry helpers shared by the turntable's parts. */
namespace turntablegeometry
{
    /** A rectangle whose negative sizes are taken as 0. */
    inline juce::Rectangle<float> area (float x, float y, float w, float h)
    {
        return { x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h) };
    }

    /** The rectangle with each edge moved to the nearest whole pixel. */
    inline juce::Rectangle<int> snapped (juce::Rectangle<float> r)
    {
        return juce::Rectangle<int>::leftTopRightBottom (juce::roundToInt (r.getX()), juce::roundToInt (r.getY()),
                                                         juce::roundToInt (r.getRight()), juce::roundToInt (r.getBottom()));
    }
}

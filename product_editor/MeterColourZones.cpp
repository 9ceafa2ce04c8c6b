#include "product_editor/MeterColourZones.h"

MeterColourZones::MeterColourZones (float lowEndValue, float midStartValue, float midEndValue, float highEndValue, juce::Colour low,
                                    juce::Colour mid, juce::Colour high)
    : lowEnd (lowEndValue), midStart (midStartValue), midEnd (midEndValue), highEnd (highEndValue), lowColour (low), midColour (mid),
      highColour (high)
{
}

juce::Colour MeterColourZones::colourAt (float v) const
{
    // Each blend is reached only when its zone is wider than nothing, so no division by zero.
    if (v <= lowEnd)
        return lowColour;
    if (v < midStart)
        return lowColour.interpolatedWith (midColour, (v - lowEnd) / (midStart - lowEnd));
    if (v <= midEnd)
        return midColour;
    if (v <= highEnd)
        return midColour.interpolatedWith (highColour, (v - midEnd) / (highEnd - midEnd));
    return highColour;
}

#pragma once

#include <juce_graphics/juce_graphics.h>

/** Maps a meter value to a colour through three zones: `lowColour` up to `lowEnd`, a blend to `midColour`
    up to `midStart`, `midColour` up to `midEnd`, a blend to `highColour` up to `highEnd`, `highColour` above.
    Thresholds ascend (lowEnd <= midStart <= midEnd <= highEnd is the caller's duty); equal neighbours skip
    their blend. Meters point to a record their owner keeps alive. Any thread (read only). */
struct MeterColourZones
{
    MeterColourZones (float lowEnd, float midStart, float midEnd, float highEnd, juce::Colour lowColour, juce::Colour midColour,
                      juce::Colour highColour);

    juce::Colour colourAt (float value) const;

    float lowEnd, midStart, midEnd, highEnd;
    juce::Colour lowColour, midColour, highColour;
};

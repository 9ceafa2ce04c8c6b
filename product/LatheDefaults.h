#pragma once

#include <juce_core/juce_core.h>

/** The few choices from which the editor (and the conversion of the other edition's share codes) derives
    a coherent set of lathe defaults. */
struct LatheDefaults
{
    enum GrooveWidthStyle : int { normal = 0, deep = 1 };
    enum PitchMode : int { variablePitch = 0, fixedPitch = 1 };

    int grooveWidthStyle = normal;
    int pitchMode = variablePitch;
    bool imperial = false;
};

/** The lathe defaults as parameter attributes, each written as ID="value" followed by one blank, in the
    parameters' own value texts (imperial widths as mil texts ending in "i"). Any thread; allocates. */
juce::String formatGrooveWidthPresetAttributes (const LatheDefaults& defaults);

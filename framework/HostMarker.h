#pragma once

#include <juce_core/juce_core.h>

/** One marker (not a region) of the host project, as REAPER reports it. */
struct HostMarker
{
    double position = 0.0;   ///< seconds, project time
    juce::String name;       ///< empty when the marker has no name
    juce::int32 number = -1; ///< REAPER's marker-or-region number, used to change or delete it
};

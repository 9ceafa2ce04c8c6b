#pragma once

#include <juce_core/juce_core.h>

#include <map>

/** One disc side described as final display texts, keyed by name ("disc_speed", "marker_1_time",
    "max_excursion_imp", ...), sorted by key. A key is absent when its value cannot be computed; readers
    treat a missing key as an empty text. */
using SideStatistics = std::map<juce::String, juce::String>;

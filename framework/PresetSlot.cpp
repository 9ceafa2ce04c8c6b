/*
 * Holds a preset's values, set bits and defaults in vectors of equal length, indexed by parameter,
 * and notes real changes in modified.
 */
#include "framework/PresetSlot.h"

// A negative count becomes 0, so setValue then ignores every index.
PresetSlot::PresetSlot (int countArgument)
    : values ((size_t) juce::jmax (0, countArgument), 0.0),
      setBits ((size_t) juce::jmax (0, countArgument), false),
      defaults ((size_t) juce::jmax (0, countArgument), 0.0),
      count (juce::jmax (0, countArgument))
{
}

bool PresetSlot::setName (const juce::String& newName)
{
    if (newName == name)
        return false;
    name = newName;
    modified = true;
    return true;
}

void PresetSlot::setValue (int index, double value, bool set)
{
    if (index < 0 || index >= count)
        return;
    if (values[(size_t) index] != value)
    {
        values[(size_t) index] = value;
        modified = true;
    }
    // Written even for an equal value; a change of the bit alone does not raise modified.
    setBits[(size_t) index] = set;
}

double PresetSlot::valueAt (int index) const { return index >= 0 && index < count ? values[(size_t) index] : 0.0; }
double PresetSlot::defaultAt (int index) const { return index >= 0 && index < count ? defaults[(size_t) index] : 0.0; }

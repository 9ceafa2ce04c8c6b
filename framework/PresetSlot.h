#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

/** One preset: a name, a plain value per parameter, which values it sets (for partial presets), the
    defaults it gives the parameters and the properties stored with it. Copyable. Message thread (under
    the state manager's instance lock). */
struct PresetSlot
{
    using Properties = std::map<juce::String, juce::String>;

    explicit PresetSlot (int count = 0);

    /** False and nothing changed when the name is equal; otherwise stores it and raises modified. */
    bool setName (const juce::String& newName);

    /** Stores one value (raising modified when it differs) and sets or clears its bit; an index outside
        0..count-1 is ignored. */
    void setValue (int index, double value, bool set);

    /** values[index], or 0 beyond the count. */
    double valueAt (int index) const;
    double defaultAt (int index) const;

    Properties properties;
    juce::String name;
    std::vector<double> values;
    std::vector<bool> setBits;
    std::vector<double> defaults;
    int count = 0;
    bool modified = false;
    bool inUse = false;
    bool partial = false;
};

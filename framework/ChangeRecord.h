#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

/** One undoable change: what is needed to go back. Kinds: 0 erased, 1 one parameter, 2 preset selection,
    3 all values (revert), 4 A/B switch, 5 copy A>B, 6 copy B>A, 7 rename, 8 several parameters, 9
    properties. */
struct ChangeRecord
{
    enum Kind
    {
        erased = 0,
        parameter = 1,
        presetSelection = 2,
        allValues = 3,
        abSwitch = 4,
        copyAtoB = 5,
        copyBtoA = 6,
        rename = 7,
        parameters = 8,
        propertyChange = 9
    };

    /** Empties the contents (keeping the name) and stamps the time; storage is kept for reuse. */
    void clear (juce::uint32 now);

    juce::String name;
    int parameterIndex = 0;
    float normalisedValue = 0.0f;
    std::vector<double> values;
    int presetIndex = 0;
    bool abIsB = false;
    bool abLinked = false;
    std::map<int, float> multi;
    std::map<juce::String, juce::String> properties;
    int kind = erased;
    juce::uint32 time = 0;
};

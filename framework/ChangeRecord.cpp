/*
 * Resets the fields whatever the old kind, so the record can serve another.
 */
#include "framework/ChangeRecord.h"

void ChangeRecord::clear (juce::uint32 now)
{
    values.clear();
    multi.clear();
    properties.clear();
    parameterIndex = 0;
    normalisedValue = 0.0f;
    presetIndex = 0;
    abIsB = false;
    abLinked = false;
    kind = erased;
    time = now;
}

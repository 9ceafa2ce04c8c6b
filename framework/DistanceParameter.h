#pragma once

#include "framework/DistanceKind.h"

/** A physical quantity (MeasureUnit kind) on a linear scale, shown in metric or imperial units.
    Type text "Parameter". Threads as Parameter. */
class DistanceParameter : public DistanceKind<Parameter>
{
public:
    DistanceParameter (const juce::String& id, const juce::String& name, int unitKind,
                       double minimum, double maximum, double defaultValue, int decimals);
    ~DistanceParameter() override;
};

#pragma once

#include "framework/DistanceKind.h"
#include "framework/LogParameter.h"

/** A physical quantity (MeasureUnit kind) on a logarithmic scale, shown in metric or imperial units.
    The range must be greater than 0. Type text "Parameter". Threads as Parameter. */
class LogDistanceParameter : public DistanceKind<LogParameter>
{
public:
    LogDistanceParameter (const juce::String& id, const juce::String& name, int unitKind,
                          double minimum, double maximum, double defaultValue, int decimals);
    ~LogDistanceParameter() override;
};

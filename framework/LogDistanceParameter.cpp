/*
 * Joins the logarithmic scale of LogParameter with the unit handling of DistanceKind; everything
 * beyond construction comes from those bases.
 */
#include "framework/LogDistanceParameter.h"

// The parameter's own unit is the metric label, and no special texts are passed.
LogDistanceParameter::LogDistanceParameter (const juce::String& idArgument, const juce::String& nameArgument, int unitKindArgument,
                                            double minimumArgument, double maximumArgument, double defaultArgument, int decimalsArgument)
    : DistanceKind<LogParameter> (unitKindArgument, idArgument, nameArgument, unitLabel (unitKindArgument, false),
                                  minimumArgument, maximumArgument, defaultArgument, decimalsArgument, juce::String())
{
}

LogDistanceParameter::~LogDistanceParameter() = default;

/*
 * Joins DistanceKind to Parameter: the unit kind goes to DistanceKind, the rest is forwarded to
 * Parameter with a label chosen at construction, no special texts and zero type flags.
 */
#include "framework/DistanceParameter.h"

DistanceParameter::DistanceParameter (const juce::String& idArgument, const juce::String& nameArgument, int unitKindArgument,
                                      double minimumArgument, double maximumArgument, double defaultArgument, int decimalsArgument)
    : DistanceKind<Parameter> (unitKindArgument, idArgument, nameArgument, unitLabel (unitKindArgument, false),
                               minimumArgument, maximumArgument, defaultArgument, decimalsArgument, juce::String(), 0u)
{
}

DistanceParameter::~DistanceParameter() = default;

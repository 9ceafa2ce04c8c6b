/*
 * Makes an on/off switch out of Parameter by fixing its range at 0 to 1 and showing one of two
 * texts, split at 0.5.
 */
#include "framework/BooleanParameter.h"

BooleanParameter::BooleanParameter (const juce::String& idArgument, const juce::String& nameArgument, const juce::String& unitArgument,
                                    bool defaultArgument, const juce::String& texts, juce::uint32 typeFlagsArgument)
    : Parameter (idArgument, nameArgument, unitArgument, 0.0, 1.0, defaultArgument ? 1.0 : 0.0, 0, texts, typeFlagsArgument)
{
    // An inherited member, so it is assigned here and not in the initialiser list.
    typeName = "BooleanParameter";
}

int BooleanParameter::getNumSteps() const { return 2; }
void BooleanParameter::setRange (double, double) { Parameter::setRange (0.0, 1.0); }
juce::String BooleanParameter::valueToText (double x) const { return x >= 0.5 ? textAtMaximum : textAtMinimum; }

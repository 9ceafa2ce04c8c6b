/*
 * Fixes decimals at 1 and type flags at 0 when calling Parameter, so the caller's choices for both
 * have no effect.
 */
#include "framework/DecibelParameter.h"

#include "dsp/LevelConversion.h"

DecibelParameter::DecibelParameter (const juce::String& idArgument, const juce::String& nameArgument, const juce::String& unitArgument,
                                    double minimumArgument, double maximumArgument, double defaultArgument, int,
                                    const juce::String& specialTexts, juce::uint32)
    : Parameter (idArgument, nameArgument, unitArgument, minimumArgument, maximumArgument, defaultArgument, 1, specialTexts, 0)
{
    typeName = "DecibelParameter";
}

// Rounds before converting: -6.04 becomes -6.0, and the gain is that of -6.0, about 0.501.
double DecibelParameter::getProcessingValue() const { return decibelsToGain (roundValue (getValue())); }
bool DecibelParameter::usesLinearSnapSteps() const { return false; }

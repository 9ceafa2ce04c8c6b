#pragma once

#include "framework/Parameter.h"

/** A level in decibels, always shown with 1 decimal; the audio processing receives the linear gain of
    the value as displayed. Snap steps step the normalised position. Threads as Parameter. */
class DecibelParameter : public Parameter
{
public:
    /** The decimals and type flags arguments are not used: decibels show 1 decimal, flags are 0. */
    DecibelParameter (const juce::String& id, const juce::String& name, const juce::String& unit,
                      double minimum, double maximum, double defaultValue, int decimals = 1,
                      const juce::String& specialTexts = {}, juce::uint32 typeFlags = 0);

    /** decibelsToGain of the rounded value. Any thread. */
    double getProcessingValue() const override;
    bool usesLinearSnapSteps() const override;
};

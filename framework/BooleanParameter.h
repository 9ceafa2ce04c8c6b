#pragma once

#include "framework/Parameter.h"

/** An on/off switch with the range 0 to 1 and texts such as "Off|On". Threads as Parameter. */
class BooleanParameter : public Parameter
{
public:
    BooleanParameter (const juce::String& id, const juce::String& name, const juce::String& unit,
                      bool defaultValue, const juce::String& texts = {}, juce::uint32 typeFlags = 0);

    int getNumSteps() const override;
    /** The range always stays 0 to 1. */
    void setRange (double newMinimum, double newMaximum) override;
    /** The text at the maximum for x >= 0.5, else the text at the minimum; never a number. */
    juce::String valueToText (double x) const override;
};

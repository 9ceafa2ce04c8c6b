#pragma once

#include "framework/Parameter.h"

/** A time in milliseconds; 2 decimals, always sample-rate dependent. Texts use 2 decimals below 1 ms,
    1 below 10 ms and none above; with the unit, times above 500 ms show in seconds ("0.8 sec").
    "1.5 sec" and "1.5 s" read as 1500 ms. Threads as Parameter. */
class TimeParameter : public Parameter
{
public:
    TimeParameter (const juce::String& id, const juce::String& name, double minimum, double maximum,
                   double defaultValue, const juce::String& specialTexts = {});

    /** Rounded to 2, 1 or 0 decimals below 1, 10 and from 10 ms. Any thread. */
    double getProcessingValue() const override;
    juce::String valueToText (double x) const override;
    juce::String valueToTextWithUnit (double x) const override;
    bool textToValue (const juce::String& text, double& x) const override;
    /** Also reads a bare number below the range as seconds when that lands inside the range. */
    bool textWithUnitToValue (const juce::String& text, double& x) const override;

    juce::String formatTime (double x, bool scaled) const;

private:
    bool readTime (const juce::String& text, double& x, bool withUnit) const;
};

#pragma once

#include "framework/Parameter.h"

/** A frequency in hertz on a logarithmic scale; 1 decimal, always sample-rate dependent. Up to 2500 Hz
    texts are whole hertz, above in steps of 100 Hz ("3500", or "3.5 kHz" with the unit). Texts with a "k"
    read as kilohertz. The range must be greater than 0. Threads as Parameter. */
class FrequencyParameter : public Parameter
{
public:
    /** The decimals and type flags arguments are not used (1 decimal, flag 0x8). */
    FrequencyParameter (const juce::String& id, const juce::String& name, double minimum, double maximum,
                        double defaultValue, int decimals = 1, const juce::String& specialTexts = {},
                        juce::uint32 typeFlags = 0);
    ~FrequencyParameter() override;

    void setRange (double newMinimum, double newMaximum) override;
    /** Whole hertz up to 2500 Hz, steps of 100 Hz above. Any thread. */
    double getProcessingValue() const override;
    double normalisedToValue (float n) const override;
    float valueToNormalised (double x) const override;
    juce::String valueToText (double x) const override;
    juce::String valueToTextWithUnit (double x) const override;
    bool textToValue (const juce::String& text, double& x) const override;
    /** Also reads a bare number below the range as kilohertz when that lands inside the range. */
    bool textWithUnitToValue (const juce::String& text, double& x) const override;
    bool usesLinearSnapSteps() const override;
    /** Hertz, or kilohertz with 1 decimal above 2500 Hz when scaled. */
    virtual juce::String formatFrequency (double x, bool scaled) const;

private:
    bool readFrequency (const juce::String& text, double& x, bool withUnit) const;

    double logMinimum = 0.0, logMaximum = 0.0;
};

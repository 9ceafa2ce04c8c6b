#pragma once

#include "framework/Parameter.h"

/** A parameter on a logarithmic scale: equal normalised steps give equal ratios. The range must be
    greater than 0; a range that is not falls back to the linear mapping. Type text "Parameter".
    Threads as Parameter. */
class LogParameter : public Parameter
{
public:
    LogParameter (const juce::String& id, const juce::String& name, const juce::String& unit,
                  double minimum, double maximum, double defaultValue, int decimals,
                  const juce::String& specialTexts = {});
    ~LogParameter() override;

    void setRange (double newMinimum, double newMaximum) override;
    double normalisedToValue (float n) const override;
    float valueToNormalised (double x) const override;
    bool usesLinearSnapSteps() const override;

protected:
    void updateLogarithms();

    std::atomic<double> logMinimum { 0.0 }, logMaximum { 0.0 }; // follow the range: see Parameter

};

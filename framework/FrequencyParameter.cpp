/*
 * Maps a frequency between its value in hertz, the host's 0 to 1 position and its texts. The
 * logarithms of both bounds are cached at construction and on each range change, and both mapping
 * directions interpolate between them. Display, processing and parsing share a changeover at 2500
 * Hz or a factor of 1000, so a shown text reads back as the value it stands for.
 */
#include "framework/FrequencyParameter.h"

#include "framework/NumberText.h"

#include <cmath>

FrequencyParameter::FrequencyParameter (const juce::String& idArgument, const juce::String& nameArgument, double minimumArgument,
                                        double maximumArgument, double defaultArgument, int, const juce::String& specialTexts, juce::uint32)
    : Parameter (idArgument, nameArgument, "Hz", minimumArgument, maximumArgument, defaultArgument, 1, specialTexts, sampleRateDependent)
{
    typeName = "FrequencyParameter";
    logMinimum = std::log (minimum);
    logMaximum = std::log (maximum);
    // The base constructor cannot reach this class's overrides, so the position is computed here,
    // after the logarithms it needs.
    normalisedValue = FrequencyParameter::valueToNormalised (value);
}

FrequencyParameter::~FrequencyParameter() = default;

void FrequencyParameter::setRange (double newMinimum, double newMaximum)
{
    Parameter::setRange (newMinimum, newMaximum);
    logMinimum = std::log (minimum);
    logMaximum = std::log (maximum);
}

double FrequencyParameter::getProcessingValue() const
{
    const double v = getValue();
    if (v <= 2500.0)
        return roundToDecimals (v, 0);
    // Rounds in kilohertz and scales back: 3449 gives 3.4, then 3400.
    return roundToDecimals (v / 1000.0, 1) * 1000.0;
}

double FrequencyParameter::normalisedToValue (float n) const
{
    if (! (std::isfinite (logMinimum) && std::isfinite (logMaximum)))
        return Parameter::normalisedToValue (n);
    const float p = curveInverse (n);
    // The ends return the bounds themselves, since exp of a logarithm may miss them by a rounding
    // error. In between, 20 to 20000 Hz at p = 0.5 gives about 632 Hz, the geometric mean.
    if (p <= 0.0f)
        return minimum;
    if (p >= 1.0f)
        return maximum;
    return std::exp (logMinimum + (logMaximum - logMinimum) * (double) p);
}

float FrequencyParameter::valueToNormalised (double x) const
{
    // Equal bounds would divide by zero below, so they take the linear mapping too.
    if (! (std::isfinite (logMinimum) && std::isfinite (logMaximum)) || logMaximum == logMinimum)
        return Parameter::valueToNormalised (x);
    x = juce::jmin (maximum.load(), juce::jmax (minimum.load(), x));
    return curveForward ((float) ((std::log (x) - logMinimum) / (logMaximum - logMinimum)));
}

juce::String FrequencyParameter::formatFrequency (double x, bool scaled) const
{
    auto special = specialTextFor (x);
    if (special.isNotEmpty())
        return special;
    if (x <= 2500.0)
        return NumberText::rounded (x);
    if (scaled)
        return NumberText::fixed (roundToDecimals (x / 1000.0, 1), 1);
    return NumberText::rounded (roundToDecimals (x / 1000.0, 1) * 1000.0);
}

juce::String FrequencyParameter::valueToText (double x) const { return formatFrequency (x, false); }

juce::String FrequencyParameter::valueToTextWithUnit (double x) const
{
    // A special text stands alone, without a unit. The 2500 test must match the one in
    // formatFrequency, or 2600 would not read "2.6 kHz".
    if (unit.isEmpty() || specialTextFor (x).isNotEmpty())
        return formatFrequency (x, true);
    return formatFrequency (x, true) + (x <= 2500.0 ? " Hz" : " kHz");
}

bool FrequencyParameter::readFrequency (const juce::String& text, double& x, bool withUnit) const
{
    // On failure the caller is left with the current value.
    x = getValue();
    double number = 0.0;
    if (NumberText::read (text, number))
    {
        if (text.containsIgnoreCase ("k"))
            x = number * 1000.0;
        else if (withUnit && minimum > number && minimum <= number * 1000.0 && number * 1000.0 <= maximum)
            x = number * 1000.0;
        else
            x = number;
        return true;
    }
    if (textAtMinimum.isNotEmpty() && text.equalsIgnoreCase (textAtMinimum))
    {
        x = minimum;
        return true;
    }
    if (textAtMaximum.isNotEmpty() && text.equalsIgnoreCase (textAtMaximum))
    {
        x = maximum;
        return true;
    }
    return false;
}

bool FrequencyParameter::textToValue (const juce::String& text, double& x) const { return readFrequency (text, x, false); }
bool FrequencyParameter::textWithUnitToValue (const juce::String& text, double& x) const { return readFrequency (text, x, true); }
bool FrequencyParameter::usesLinearSnapSteps() const { return false; }

/*
 * Maps values to positions through the logarithms of the range's bounds, which are cached and
 * refreshed whenever the range changes. Both directions fall back to the linear base mapping when
 * a logarithm is not finite, as for a minimum of 0.
 */
#include "framework/LogParameter.h"

#include <cmath>

LogParameter::LogParameter (const juce::String& idArgument, const juce::String& nameArgument, const juce::String& unitArgument,
                            double minimumArgument, double maximumArgument, double defaultArgument, int decimalsArgument,
                            const juce::String& specialTexts)
    : Parameter (idArgument, nameArgument, unitArgument, minimumArgument, maximumArgument, defaultArgument, decimalsArgument, specialTexts, 0)
{
    updateLogarithms();
    // Repeated here because the base constructor cannot call this class's mapping.
    normalisedValue = LogParameter::valueToNormalised (value);
}

LogParameter::~LogParameter() = default;

void LogParameter::updateLogarithms()
{
    logMinimum = std::log (minimum);
    logMaximum = std::log (maximum);
}

void LogParameter::setRange (double newMinimum, double newMaximum)
{
    // The base goes first: the logarithms are taken from the bounds it stores.
    Parameter::setRange (newMinimum, newMaximum);
    updateLogarithms();
}

double LogParameter::normalisedToValue (float n) const
{
    if (! (std::isfinite (logMinimum) && std::isfinite (logMaximum)))
        return Parameter::normalisedToValue (n);
    const float p = curveInverse (n);
    if (p <= 0.0f)
        return minimum;
    if (p >= 1.0f)
        return maximum;
    // From 1 to 100, p = 0.5 gives 10.
    return std::exp (logMinimum + (logMaximum - logMinimum) * (double) p);
}

float LogParameter::valueToNormalised (double x) const
{
    if (! (std::isfinite (logMinimum) && std::isfinite (logMaximum)) || logMaximum == logMinimum)
        return Parameter::valueToNormalised (x);
    // Clamping keeps the logarithm's argument inside the range, so the position before the curve
    // stays within 0 to 1.
    x = juce::jmin (maximum.load(), juce::jmax (minimum.load(), x));
    return curveForward ((float) ((std::log (x) - logMinimum) / (logMaximum - logMinimum)));
}

bool LogParameter::usesLinearSnapSteps() const { return false; }

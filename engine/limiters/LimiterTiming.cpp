/*
 * Turns limiter times into one-pole coefficients and puts filters into the state a constant input
 * would leave. Times become a frequency as a fraction of the rate, and lowPassOrPassThrough
 * decides whether that can be designed. Coefficients must be set before setSteadyState, which
 * derives the output history from them.
 */
#include "engine/limiters/LimiterTiming.h"

#include "dsp/BiquadDesign.h"

#include <cmath>

OnePole::Coefficients LimiterTiming::lowPassOrPassThrough (double f) noexcept
{
    // A NaN fails both comparisons and so ends in the pass-through as well.
    if (f >= 0.0 && f < 0.5)
        return designOnePoleLowPass (f).getCoefficients();

    return {};
}

OnePole::Coefficients LimiterTiming::attack (double attackMs, double sampleRate) noexcept
{
    // The negated test also catches negative and NaN times. 0.5 lies just outside the designable
    // range, which selects the pass-through without dividing by zero.
    if (! (attackMs > 0.0))
        return lowPassOrPassThrough (0.5);

    // 1 ms at 44100 Hz gives 1000 / (0.8686 x 44100), about 0.0261 of the rate.
    return lowPassOrPassThrough (1000.0 / ((attackMs / timeConstantDivisor) * sampleRate));
}

OnePole::Coefficients LimiterTiming::release (double releaseMs, double sampleRate, double divisor) noexcept
{
    if (! (releaseMs > 0.0))
        return lowPassOrPassThrough (0.5);

    // A larger divisor lowers the frequency and so slows the release.
    return lowPassOrPassThrough (1000.0 / ((releaseMs / timeConstantDivisor) * sampleRate) / divisor);
}

void LimiterTiming::setCoefficients (OnePole& target, const OnePole::Coefficients& source) noexcept
{
    target.b0 = source.b0;
    target.b1 = source.b1;
    target.A1 = source.A1;
}

void LimiterTiming::setCoefficients (StereoOnePole& target, const OnePole::Coefficients& source) noexcept
{
    target.b0 = source.b0;
    target.b1 = source.b1;
    target.A1 = source.A1;
}

namespace
{
    double firstOrderDcGain (double b0, double b1, double A1) noexcept
    {
        // Feedback is stored negated, so a constant input settles where y = (b0 + b1) x + A1 y.
        // With b0 = 0.1, b1 = 0 and A1 = 0.9 the gain is 1.
        const double denominator = 1.0 - A1;
        return denominator != 0.0 ? (b0 + b1) / denominator : 0.0;
    }

    double secondOrderDcGain (double b0, double b1, double b2, double A1, double A2) noexcept
    {
        const double denominator = 1.0 - A1 - A2;
        return denominator != 0.0 ? (b0 + b1 + b2) / denominator : 0.0;
    }
}

void LimiterTiming::setSteadyState (OnePole& filter, double x) noexcept
{
    filter.x1 = x;
    filter.y1 = x * firstOrderDcGain (filter.b0, filter.b1, filter.A1);
}

void LimiterTiming::setSteadyState (StereoOnePole& filter, double x) noexcept
{
    filter.x1 = StereoFrame::broadcast (x);
    filter.y1 = StereoFrame::broadcast (x * firstOrderDcGain (filter.b0, filter.b1, filter.A1));
}

void LimiterTiming::setSteadyState (Biquad& filter, double x) noexcept
{
    filter.x1 = filter.x2 = x;
    filter.y1 = filter.y2 = x * secondOrderDcGain (filter.b0, filter.b1, filter.b2, filter.A1, filter.A2);
}

void LimiterTiming::setSteadyState (StereoBiquad& filter, double x) noexcept
{
    filter.x1 = filter.x2 = StereoFrame::broadcast (x);
    filter.y1 = filter.y2 = StereoFrame::broadcast (x * secondOrderDcGain (filter.b0, filter.b1, filter.b2, filter.A1, filter.A2));
}

/*
 * Turns a ramp time and a rate into a whole number of steps and the size of one step, worked out
 * again whenever either input is set, and applies settings and resets across arrays of smoothers.
 */
#include "framework/ParamSmoother.h"

#include <cmath>

ParamSmoother::ParamSmoother() { recompute(); }

void ParamSmoother::setRampTime (double seconds)
{
    rampTime = seconds;
    recompute();
}

void ParamSmoother::setRate (double hertz)
{
    rate = hertz;
    recompute();
}

void ParamSmoother::recompute()
{
    // Rounding up keeps a partial step: 44100 with 0.0001 s gives 4.41, so 5 steps of 0.2.
    const double s = std::ceil (rate * rampTime);
    // A zero, negative or non-finite product would make stepSize infinite.
    steps = std::isfinite (s) && s >= 1.0 ? (int) juce::jmin (s, 2147483647.0) : 1;
    stepSize = 1.0 / steps;
}

void ParamSmoother::reset()
{
    active = false;
    remaining = 0;
    position = 0.0;
    for (auto& s : rampState)
        s = 0.0;
    current = target;
}

ParamSmoother::Array ParamSmoother::makeArray (int count, double rampSeconds)
{
    Array smoothers ((size_t) juce::jmax (0, count));
    for (auto& s : smoothers)
        s.setRampTime (rampSeconds);
    return smoothers;
}

void ParamSmoother::setRateOnAll (Array& smoothers, double hertz)
{
    for (auto& s : smoothers)
        s.setRate (hertz);
}

void ParamSmoother::resetAll (Array& smoothers)
{
    for (auto& s : smoothers)
        s.reset();
}

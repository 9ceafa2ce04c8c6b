#include "engine/playback/StylusTracker.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double twoPi = 6.283185307179586;
}

StylusTracker::StylusTracker()
{
    setSampleRate (sampleRate);
}

void StylusTracker::setSampleRate (double rate)
{
    if (! (rate > 0.0) || ! std::isfinite (rate))
        return;

    sampleRate = rate;
    const auto length = static_cast<int32_t> (std::floor (60.0 / minRpm * rate / (minRadius * twoPi) * tipWidth));

    if (length != ringLength)
    {
        ringLength = std::max (length, 0);
        ringA.assign (static_cast<size_t> (ringLength), 0.0);
        ringB.assign (static_cast<size_t> (ringLength), 0.0);
        ringRadius.assign (static_cast<size_t> (ringLength), 0.0);
        position = 0;
    }

    setRpm (rpm);
}

void StylusTracker::setRpm (double newRpm) noexcept
{
    if (std::isfinite (newRpm))
        rpm = newRpm;

    // The rate is kept with the speed so that either call order gives the same revolution length.
    samplesPerRevolution = 60.0 / std::max (minRpm, rpm) * sampleRate;
}

void StylusTracker::refillIfRequested (double wallA, double wallB, double radius) noexcept
{
    if (! refill)
        return;

    std::fill (ringA.begin(), ringA.end(), wallA);
    std::fill (ringB.begin(), ringB.end(), wallB);
    std::fill (ringRadius.begin(), ringRadius.end(), radius);
    position = 0;
    refill = false;
}

void StylusTracker::delay (double& wallA, double& wallB, double& radius) noexcept
{
    if (ringLength <= 0)
        return;

    const auto i = static_cast<size_t> (position);
    std::swap (ringA[i], wallA);
    std::swap (ringB[i], wallB);
    std::swap (ringRadius[i], radius);

    if (++position >= ringLength)
        position = 0;
}

void StylusTracker::processDelayOnly (double& wallA, double& wallB, double& radius) noexcept
{
    refillIfRequested (wallA, wallB, radius);
    delay (wallA, wallB, radius);
}

void StylusTracker::process (double& wallA, double& wallB, double& radius) noexcept
{
    radius = std::max (radius, minRadius);
    refillIfRequested (wallA, wallB, radius);

    const double a = wallA;
    const double b = wallB;
    const double r = radius;

    delay (wallA, wallB, radius);

    if (ringLength <= 0)
        return;

    const double halfWidthSamples = std::min (maxWidth, std::max (0.0, b - a)) * 0.5 * samplesPerRevolution / (twoPi * r);

    if (! (halfWidthSamples > 0.0))
        return;

    // At the smallest radius and speed the widening would reach the whole ring and wrap onto the newest
    // sample; it stops one short of that.
    const int count = static_cast<int> (std::min (std::floor (halfWidthSamples), static_cast<double> (ringLength - 1)));
    const double centre = (a + b) * 0.5;
    const double inverse = 1.0 / halfWidthSamples;

    int index = position - 1; // the newest sample
    for (int j = 1; j <= count; ++j)
    {
        if (--index < 0)
            index += ringLength;

        const double t = j * inverse;
        const auto k = static_cast<size_t> (index);
        ringA[k] = std::min (ringA[k], a + (centre - a) * t);
        ringB[k] = std::max (ringB[k], b + (centre - b) * t);
    }
}

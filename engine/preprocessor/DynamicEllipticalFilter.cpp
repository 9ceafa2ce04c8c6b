/*
 * Measures how much low band the sides lost against the low band of the mid, and adds a scaled
 * copy of the mid's low band back to the mid. Both bands are found by subtracting filtered from
 * unfiltered signals, then turned into energies, a ratio and a smoothed boost in dB. Detection
 * runs on undelayed signals; only afterwards do the side and the correction pass through equal
 * delays. Call prepare before reset and processing.
 */
#include "engine/preprocessor/DynamicEllipticalFilter.h"

#include "dsp/BiquadDesign.h"

#include "dsp/LevelConversion.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double ln10Over20 = 0.11512925464970229;

    // Frequencies are fractions of the sample rate; one outside [0, 0.5), or NaN, gets default
    // coefficients instead of a design.
    OnePole::Coefficients onePoleAt (double f) noexcept
    {
        return f >= 0.0 && f < 0.5 ? designOnePoleLowPass (f).getCoefficients() : OnePole::Coefficients {};
    }
}

DynamicEllipticalFilter::DynamicEllipticalFilter()
{
    prepare (44100.0, 221);
    reset();
}

void DynamicEllipticalFilter::prepare (double sampleRate, int lookahead)
{
    sideEnergySmoother.copyCoefficients (designOnePoleLowPass (31.830988618379067 / sampleRate));
    midEnergySmoother.copyCoefficients (designOnePoleLowPass (31.830988618379067 / sampleRate));
    sidePeakFollower.copyCoefficients (designOnePoleLowPass (1.0610329539459689 / sampleRate));
    midPeakFollower.copyCoefficients (designOnePoleLowPass (1.0610329539459689 / sampleRate));
    boostSmoother.copyCoefficients (designBesselLowPassBiquad (159.15494309189532 / sampleRate));
    // A negative look-ahead is raised to 0 first, since the unsigned cast would turn it into a
    // huge length.
    correctionDelay.setDelay (0.0, 0.0, (std::uint32_t) std::max (0, lookahead), 0.0);
    sideDelay.setDelay (0.0, 0.0, (std::uint32_t) std::max (0, lookahead), 0.0);
    displayAttack = onePoleAt (318.30988618379064 / sampleRate);
    displayRelease = onePoleAt (0.2652582384864922 / sampleRate);
}

double DynamicEllipticalFilter::boostForRatio (double r) noexcept
{
    const double floorLevel = 1e-6;
    double u = (r + 1.0 < floorLevel ? -120.0 : gainToDecibels (r + 1.0)) / 3.0;
    if (u > 1.0)
        u = 1.0;
    else if (u >= 0.0)
        u = u + u * u - u * u * u;
    return 3.0 * u;
}

void DynamicEllipticalFilter::process (MonoBlock& side, const MonoBlock& sideDry, const MonoBlock& key,
                                       const MonoBlock& midBefore, MonoBlock& mid) noexcept
{
    const int n = side.count;

    MonoBlock sideEnergy;
    sideEnergy.count = n;
    MonoBlock midEnergy;
    midEnergy.count = n;
    MonoBlock correction;
    correction.count = n;

    for (int i = 0; i < n; ++i)
    {
        const double removed = sideDry.samples[i] - side.samples[i];
        sideEnergy.samples[i] = removed * removed;
        correction.samples[i] = midBefore.samples[i] - key.samples[i]; // the mid's low band, for now
        midEnergy.samples[i] = correction.samples[i] * correction.samples[i];
    }

    sideEnergySmoother.processMonoBlock (sideEnergy);
    sidePeakFollower.peakFollowBlock (sideEnergy);
    midEnergySmoother.processMonoBlock (midEnergy);
    midPeakFollower.peakFollowBlock (midEnergy);

    for (int i = 0; i < n; ++i)
    {
        // The root turns an energy ratio into an amplitude ratio: 0.01 against 1 gives 0.1. The
        // floors prevent a division by zero; with both bands at the floor r is 1.
        const double r = std::sqrt (std::max (sideEnergy.samples[i], floorEnergy) / std::max (midEnergy.samples[i], floorEnergy));
        const double w = boostSmoother.processSample (boostForRatio (r));

        // Both candidates use the same previous state, so displayX1 and displayY1 may change only
        // after both are computed.
        const double y = displayAttack.b0 * w + displayAttack.b1 * displayX1 + displayAttack.A1 * displayY1;
        const double yRelease = displayRelease.b0 * w + displayRelease.b1 * displayX1 + displayRelease.A1 * displayY1;
        displayY1 = w >= displayY1 ? y : yRelease;
        displayX1 = w;

        // The mid already holds its low band once, so only gain minus 1 is added: 0.41 for 3 dB,
        // nothing for 0 dB.
        correction.samples[i] *= std::exp (w * ln10Over20) - 1.0;
    }

    // Delaying must wait until here, because the first loop subtracts side from sideDry sample by
    // sample.
    correctionDelay.process (correction.samples, correction.samples, n);
    sideDelay.process (side.samples, side.samples, n);

    for (int i = 0; i < n; ++i)
        mid.samples[i] += correction.samples[i];
}

void DynamicEllipticalFilter::delaySide (MonoBlock& side) noexcept
{
    // Uses the same delay line as process, so the latency stays equal when the stage is switched.
    sideDelay.process (side.samples, side.samples, side.count);
}

void DynamicEllipticalFilter::reset() noexcept
{
    sideEnergySmoother.reset();
    midEnergySmoother.reset();
    boostSmoother.reset();
    correctionDelay.reset (0.0);
    sideDelay.reset (0.0);
    displayX1 = displayY1 = 0.0;
}

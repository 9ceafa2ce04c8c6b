#include "engine/playback/TonearmModel.h"

#include "dsp/BiquadDesign.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr double pi = 3.141592653589793;
    constexpr double twoPi = 6.283185307179586;
    constexpr double largestTrackingError = 6.0;
}

int TonearmModel::ringLengthFor (double tracingRate) noexcept
{
    if (! (tracingRate > 0.0) || ! std::isfinite (tracingRate))
        return 1;

    const double n = std::ceil (largestContactHalfLength / (twoPi * smallestRadius) * 3.5999999999999996 * tracingRate);
    return 2 * static_cast<int> (n) + 1;
}

void TonearmModel::prepare (double tracingRate, double newRpm)
{
    if (tracingRate > 0.0 && std::isfinite (tracingRate))
        sampleRate = tracingRate;

    const auto length = static_cast<size_t> (ringLengthFor (sampleRate));
    wallHistory.assign (length, 0.0);
    profile.assign (length, { 0.0, 0.0 });
    windowValues.assign (length, 0.0);
    writePosition = 0;
    windowStep = -1.0; // the window is worked out again for the new ring

    lowPass = designLowPassBiquad (462.0 / sampleRate, 0.7071067811865476);
    setRpm (newRpm);
    reset();
}

void TonearmModel::reset() noexcept
{
    std::fill (wallHistory.begin(), wallHistory.end(), 0.0);
    writePosition = 0;
    lowPass.reset();
    lowPrevious = lowPrevious2 = 0.0;
    flightPosition = flightVelocity = 0.0;
    inContact = true;
}

void TonearmModel::setRpm (double newRpm) noexcept
{
    if (std::isfinite (newRpm))
        rpm = std::max (slowestRpm, newRpm);

    samplesPerRevolution = sampleRate * 60.0 / rpm;

    // The profile's step along the groove depends on the speed.
    geometryDirty = true;
}

void TonearmModel::setTrackingAngle (bool automatic, double degrees) noexcept
{
    if (automatic && autoTrackingAngle)
        return;

    autoTrackingAngle = automatic;

    if (! automatic)
    {
        trackingAngle = std::isfinite (degrees) ? std::clamp (degrees, -largestTrackingError, largestTrackingError) : 0.0;
        trackingCos = std::cos (trackingAngle * (pi / 180.0));
        trackingSin = std::sin (trackingAngle * (pi / 180.0));
    }

    geometryDirty = true;
}

void TonearmModel::setGeometry (const TonearmGeometry& geometry) noexcept
{
    armLength = geometry.armLength;
    overhang = geometry.overhang;
    offsetAngle = geometry.offsetDegrees;
    geometryDirty = true;
}

int TonearmModel::windowHalfLength (double step) const noexcept
{
    if (! (step > 0.0) || ! std::isfinite (step))
        return 0;

    const double ratio = std::ceil (contactHalfLength / step);
    const int halfRing = static_cast<int> (wallHistory.size()) / 2;

    if (! (ratio > 0.0))
        return 0;

    int n = ratio < static_cast<double> (halfRing) ? static_cast<int> (ratio) : halfRing + 1;

    if (n * step > scanRadius)
        --n;

    return std::clamp (n, 0, halfRing);
}

void TonearmModel::updateGeometry (double radius) noexcept
{
    if (std::abs (radius - profileRadius) < 0.0001 && ! geometryDirty)
        return;

    if (autoTrackingAngle)
    {
        trackingAngle = trackingErrorDegrees (armLength, overhang, offsetAngle, radius);
        trackingCos = std::cos (trackingAngle * (pi / 180.0));
        trackingSin = std::sin (trackingAngle * (pi / 180.0));
    }

    // Cleared for a manual angle too: otherwise the profile would be rebuilt on every sample.
    geometryDirty = false;

    const double step = twoPi * radius / samplesPerRevolution;
    const int n = windowHalfLength (step);
    const int centre = static_cast<int> (profile.size()) / 2;
    const double shearPerStep = step * trackingSin / trackingCos;
    const double inverseScan = scanRadius > 0.0 ? 1.0 / scanRadius : 0.0;

    for (int k = -n; k <= n; ++k)
    {
        const double u = k * step;
        const double arg = 1.0 - u * u * inverseScan * inverseScan;
        profile[static_cast<size_t> (centre + k)] = { k * shearPerStep, tipHeight * std::sqrt (std::max (0.0, arg)) };
    }

    profileRadius = radius;
}

void TonearmModel::push (double wallPosition) noexcept
{
    if (wallHistory.empty())
        return;

    wallHistory[static_cast<size_t> (writePosition)] = wallPosition;

    if (++writePosition >= static_cast<int32_t> (wallHistory.size()))
        writePosition = 0;
}

double TonearmModel::process (double wallPosition, double radius) noexcept
{
    if (wallHistory.empty())
        return wallPosition;

    push (wallPosition);

    double r = radius >= smallestRadius ? radius : smallestRadius; // also catches a NaN radius
    updateGeometry (r);

    if (quality != 2)
        r = profileRadius;

    const auto length = static_cast<int> (wallHistory.size());
    const int centre = length / 2;
    const double step = twoPi * r / samplesPerRevolution;

    // The window only changes with the step or the tip: below Quality 2 the step is fixed between
    // geometry updates, so the ceil and the division are skipped on almost every sample.
    if (step != windowStep || contactHalfLength != windowContactHalfLength || scanRadius != windowScanRadius)
    {
        windowStep = step;
        windowContactHalfLength = contactHalfLength;
        windowScanRadius = scanRadius;
        windowHalf = windowHalfLength (step);
    }

    const int n = windowHalf;

    // Ring index of window entry -n; entries run forward from there and wrap once at most.
    int first = writePosition + centre - n;
    if (first >= length)
        first -= length;

    auto ringAt = [&] (int k) noexcept
    {
        int index = first + n + k;
        if (index >= length)
            index -= length;
        return wallHistory[static_cast<size_t> (index)];
    };

    if (n == 0)
        return ringAt (0);

    const bool wallA = side == 0;
    const double inverseScan = scanRadius > 0.0 ? 1.0 / scanRadius : 0.0;
    const double* const ring = wallHistory.data();
    const auto* const shape = profile.data() + centre;

    // Lateral position x and tip height h where window entry k touches the wall w.
    auto touch = [&] (int k, double w, double& x, double& h) noexcept
    {
        if (quality == 2)
        {
            const double u = k * step;
            const double across = (u * trackingCos - w * trackingSin) * inverseScan;
            x = u * trackingSin + w * trackingCos;
            // A wall far from the tip centre would give a negative square: the tip does not reach there.
            h = tipHeight * std::sqrt (std::max (0.0, 1.0 - across * across));
        }
        else
        {
            x = w + shape[k].first;
            h = shape[k].second;
        }
    };

    double bestValue = std::numeric_limits<double>::infinity();
    int bestK = -n;

    // Each entry's value first, over the (at most two) contiguous runs of the ring, so the entries
    // (and the square roots at Quality 2) are worked out side by side; then the lowest one.
    double* const values = windowValues.data();
    const int total = 2 * n + 1;
    const int firstRun = std::min (total, length - first);

    auto fill = [&] (const double* walls, int k0, int count) noexcept
    {
        double* const out = values + (k0 + n);
        for (int j = 0; j < count; ++j)
        {
            double x, h;
            touch (k0 + j, walls[j], x, h);
            out[j] = wallA ? -(x + h) : x - h;
        }
    };

    fill (ring + first, -n, firstRun);
    fill (ring, -n + firstRun, total - firstRun);

    for (int j = 0; j < total; ++j)
    {
        if (values[j] < bestValue)
        {
            bestValue = values[j];
            bestK = j - n;
        }
    }

    auto contactPoint = [&] (int k) noexcept
    {
        double x, h;
        touch (k, ringAt (k), x, h);
        return wallA ? x + h : x - h;
    };

    double t = contactPoint (bestK) + (wallA ? -tipHeight : tipHeight);

    // Parabolic peak between the neighbours, only where both neighbours were traced this sample.
    if (n >= 3 && bestK > -n && bestK < n)
    {
        const double before = contactPoint (bestK - 1);
        const double at = contactPoint (bestK);
        const double after = contactPoint (bestK + 1);
        const double curvature = after + before - 2.0 * at;

        if (curvature != 0.0)
        {
            const double delta = -0.5 * (after - before) / curvature;
            if (delta >= -1.0 && delta <= 1.0)
                t += 0.25 * (after - before) * delta;
        }
    }

    const double y = lowPass.processSample (t);
    const double period = 1.0 / sampleRate;
    const double acceleration = wallA ? -maxAcceleration : maxAcceleration;
    double tip;

    if (inContact)
    {
        const double velocity = (y - lowPrevious2) / (2.0 * period);
        const double predicted = velocity * period + lowPrevious + 0.5 * acceleration * period * period;
        const bool leaves = wallA ? predicted > y : predicted < y;

        if (leaves)
        {
            flightPosition = predicted;
            flightVelocity = velocity;
            inContact = false;
            tip = predicted;
        }
        else
        {
            tip = y;
        }
    }
    else
    {
        flightVelocity += acceleration * period;
        flightPosition += flightVelocity * period + 0.5 * acceleration * period * period;
        const bool lands = wallA ? y > flightPosition : y < flightPosition;

        if (lands)
        {
            inContact = true;
            tip = y;
        }
        else
        {
            tip = flightPosition;
        }
    }

    lowPrevious2 = lowPrevious;
    lowPrevious = y;
    return (t - y) + tip;
}

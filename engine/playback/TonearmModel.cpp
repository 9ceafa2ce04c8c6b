#include "engine/playback/TonearmModel.h"

#include "dsp/BiquadDesign.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif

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
    profileShear.assign (length + 1, 0.0);
    profileHeight.assign (length + 1, 0.0);
    windowValues.assign (length + 1, 0.0); // one spare entry, so pairs of entries may run one past the window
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
    const int centre = static_cast<int> (wallHistory.size()) / 2;
    const double shearPerStep = step * trackingSin / trackingCos;
    const double inverseScan = scanRadius > 0.0 ? 1.0 / scanRadius : 0.0;

    for (int k = -n; k <= n; ++k)
    {
        const double u = k * step;
        const double arg = 1.0 - u * u * inverseScan * inverseScan;
        profileShear[static_cast<size_t> (centre + k)] = k * shearPerStep;
        profileHeight[static_cast<size_t> (centre + k)] = tipHeight * std::sqrt (std::max (0.0, arg));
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
    return trace (radius);
}

double TonearmModel::prepareWindow (double radius) noexcept
{
    double r = radius >= smallestRadius ? radius : smallestRadius; // also catches a NaN radius
    updateGeometry (r);

    if (quality != 2)
        r = profileRadius;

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

    return step;
}

double TonearmModel::trace (double radius) noexcept
{
    const double step = prepareWindow (radius);
    const auto length = static_cast<int> (wallHistory.size());
    const int centre = length / 2;
    const int n = windowHalf;

    // Ring index of window entry -n; entries run forward from there and wrap once at most.
    int first = writePosition + centre - n;
    if (first >= length)
        first -= length;

    if (n == 0)
    {
        int index = first + n;
        if (index >= length)
            index -= length;
        return wallHistory[static_cast<size_t> (index)];
    }

    // Each entry's value first, over the (at most two) contiguous runs of the ring, two entries at a
    // time; then the lowest one.
    double* const values = windowValues.data();
    const int total = 2 * n + 1;
    const int firstRun = std::min (total, length - first);

    const double lowestFirst = fillValues (wallHistory.data() + first, -n, firstRun, n, step, values);
    const double lowestSecond = fillValues (wallHistory.data(), -n + firstRun, total - firstRun, n, step, values);
    const double lowest = lowestSecond < lowestFirst ? lowestSecond : lowestFirst;

    return followTip (tipFromValues (values, firstEntryAt (values, total, lowest), n));
}

double TonearmModel::fillValues (const double* walls, int k0, int count, int n, double step, double* values) const noexcept
{
    double lowest = std::numeric_limits<double>::infinity();

    if (count <= 0)
        return lowest;

    const bool wallA = side == 0;
    double* const out = values + (k0 + n);
    const int centre = static_cast<int> (wallHistory.size()) / 2;
    int j = 0;

#if defined(__SSE2__) || defined(_M_X64)
    // Lane by lane the scalar arithmetic below, two entries at a time; the lowest value alongside (a NaN
    // entry gives min's second operand, so it never wins).
    const __m128d negate = _mm_set1_pd (wallA ? -0.0 : 0.0);
    __m128d low = _mm_set1_pd (lowest);

    if (quality == 2)
    {
        const double inverseScan = scanRadius > 0.0 ? 1.0 / scanRadius : 0.0;
        const __m128d sinLanes = _mm_set1_pd (trackingSin), cosLanes = _mm_set1_pd (trackingCos);
        const __m128d scanLanes = _mm_set1_pd (inverseScan), tipLanes = _mm_set1_pd (tipHeight), stepLanes = _mm_set1_pd (step);
        const __m128d one = _mm_set1_pd (1.0), zero = _mm_setzero_pd();

        for (; j + 2 <= count; j += 2)
        {
            const int k = k0 + j;
            const __m128d u = _mm_mul_pd (_mm_set_pd ((double) (k + 1), (double) k), stepLanes);
            const __m128d w = _mm_loadu_pd (walls + j);
            const __m128d across = _mm_mul_pd (_mm_sub_pd (_mm_mul_pd (u, cosLanes), _mm_mul_pd (w, sinLanes)), scanLanes);
            const __m128d x = _mm_add_pd (_mm_mul_pd (u, sinLanes), _mm_mul_pd (w, cosLanes));
            // max (arg, 0) gives 0 for a NaN argument, as std::max (0.0, arg) does.
            const __m128d h = _mm_mul_pd (tipLanes, _mm_sqrt_pd (_mm_max_pd (_mm_sub_pd (one, _mm_mul_pd (across, across)), zero)));
            const __m128d value = wallA ? _mm_xor_pd (_mm_add_pd (x, h), negate) : _mm_sub_pd (x, h);
            _mm_storeu_pd (out + j, value);
            low = _mm_min_pd (value, low);
        }
    }
    else
    {
        const double* const shear = profileShear.data() + centre + k0;
        const double* const height = profileHeight.data() + centre + k0;

        for (; j + 2 <= count; j += 2)
        {
            const __m128d x = _mm_add_pd (_mm_loadu_pd (walls + j), _mm_loadu_pd (shear + j));
            const __m128d h = _mm_loadu_pd (height + j);
            const __m128d value = wallA ? _mm_xor_pd (_mm_add_pd (x, h), negate) : _mm_sub_pd (x, h);
            _mm_storeu_pd (out + j, value);
            low = _mm_min_pd (value, low);
        }
    }

    double lanes[2];
    _mm_storeu_pd (lanes, low);
    lowest = lanes[1] < lanes[0] ? lanes[1] : lanes[0];
#endif

    for (; j < count; ++j)
    {
        const int k = k0 + j;
        const double w = walls[j];
        double x, h;

        // Lateral position x and tip height h where window entry k touches the wall w.
        if (quality == 2)
        {
            const double inverseScan = scanRadius > 0.0 ? 1.0 / scanRadius : 0.0;
            const double u = k * step;
            const double across = (u * trackingCos - w * trackingSin) * inverseScan;
            x = u * trackingSin + w * trackingCos;
            // A wall far from the tip centre would give a negative square: the tip does not reach there.
            h = tipHeight * std::sqrt (std::max (0.0, 1.0 - across * across));
        }
        else
        {
            x = w + profileShear[static_cast<size_t> (centre + k)];
            h = profileHeight[static_cast<size_t> (centre + k)];
        }

        out[j] = wallA ? -(x + h) : x - h;

        if (out[j] < lowest)
            lowest = out[j];
    }

    return lowest;
}

int TonearmModel::firstEntryAt (const double* values, int total, double lowest) noexcept
{
    // The entry the scan "first value below the lowest so far" picks: none below infinity keeps the first.
    if (! (lowest < std::numeric_limits<double>::infinity()))
        return 0;

    for (int j = 0; j < total; ++j)
        if (values[j] == lowest)
            return j;

    return 0;
}

double TonearmModel::tipFromValues (const double* values, int best, int n) const noexcept
{
    // The contact point of an entry is x + h on wall A (minus its value) and x - h on wall B (its value).
    const bool wallA = side == 0;
    auto contactPoint = [&] (int j) noexcept { return wallA ? -values[j] : values[j]; };

    double t = contactPoint (best) + (wallA ? -tipHeight : tipHeight);

    // Parabolic peak between the neighbours, only where both neighbours were traced this sample.
    if (n >= 3 && best > 0 && best < 2 * n)
    {
        const double before = contactPoint (best - 1);
        const double at = contactPoint (best);
        const double after = contactPoint (best + 1);
        const double curvature = after + before - 2.0 * at;

        if (curvature != 0.0)
        {
            const double delta = -0.5 * (after - before) / curvature;
            if (delta >= -1.0 && delta <= 1.0)
                t += 0.25 * (after - before) * delta;
        }
    }

    return t;
}

double TonearmModel::followTip (double t) noexcept
{
    const bool wallA = side == 0;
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

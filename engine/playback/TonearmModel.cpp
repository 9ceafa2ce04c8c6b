/*
 * Turns a running series of groove wall positions into the path of a stylus tip. After prepare has
 * sized the ring, process pushes a wall sample, brings the profile and window up to date for the
 * radius, finds the entry the tip rests on, and refines that into a position t. followTip then
 * decides from the low-passed part of t whether the tip stays on the wall or flies. Setters only
 * mark the geometry dirty, and the profile is rebuilt when the next sample is traced. The output
 * lags the input by half a ring, since the window is centred on the middle of the history.
 */
#include "engine/playback/TonearmModel.h"

#include "dsp/BiquadDesign.h"
#include "engine/playback/TonearmWindow.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double pi = 3.141592653589793;
    constexpr double twoPi = 6.283185307179586;
    // Also keeps the cosine of a manual angle above 0.99, so the division by trackingCos in
    // updateGeometry cannot blow up.
    constexpr double largestTrackingError = 6.0;

    template <bool wallA>
    double tipFromWindow (const double* values, int best, int n, double tipHeight) noexcept
    {
        // The contact point of an entry is x + h on wall A (minus its value) and x - h on wall B (its value).
        auto contactPoint = [values] (int j) noexcept { return wallA ? -values[j] : values[j]; };

        // Taking the tip height off again makes t the lateral position of the tip itself: a flat
        // wall at w, traced with no tracking error, touches at w + tipHeight on wall A and gives t
        // = w.
        double t = contactPoint (best) + (wallA ? -tipHeight : tipHeight);

        // Parabolic peak between the neighbours, only where both neighbours were traced this sample.
        if (n >= 3 && best > 0 && best < 2 * n)
        {
            const double before = contactPoint (best - 1);
            const double at = contactPoint (best);
            const double after = contactPoint (best + 1);
            const double curvature = after + before - 2.0 * at;

            // Three points on a straight line have no peak, and the division below would be by
            // zero.
            if (curvature != 0.0)
            {
                // Offset of the parabola's vertex from best, in entries. With before 1, at 3 and
                // after 2 the curvature is -3, delta is 0.167 and t gains 0.25 * 1 * 0.167 =
                // 0.042. A NaN neighbour makes delta NaN, which fails the range test and leaves t
                // unrefined.
                const double delta = -0.5 * (after - before) / curvature;
                if (delta >= -1.0 && delta <= 1.0)
                    t += 0.25 * (after - before) * delta;
            }
        }

        return t;
    }
}

int TonearmModel::ringLengthFor (double tracingRate) noexcept
{
    if (! (tracingRate > 0.0) || ! std::isfinite (tracingRate))
        return 1;

    // The factor 3.6 is 60 / slowestRpm, so the product is the contact half length divided by the
    // smallest possible step. At 88200 Hz it is 17.87, rounded up to 18, which gives a ring of 37.
    // The length is odd so that there is a centre entry.
    const double n = std::ceil (largestContactHalfLength / (twoPi * smallestRadius) * 3.5999999999999996 * tracingRate);
    return 2 * static_cast<int> (n) + 1;
}

void TonearmModel::prepare (double tracingRate, double newRpm)
{
    // An unusable rate keeps the previous one, so everything below is derived from sampleRate and
    // not from the argument.
    if (tracingRate > 0.0 && std::isfinite (tracingRate))
        sampleRate = tracingRate;

    period = 1.0 / sampleRate;
    doublePeriod = 2.0 * period;
    fallSide = -1; // the fall is worked out again for the new period

    ringLength = ringLengthFor (sampleRate);
    const auto length = static_cast<size_t> (ringLength);
    wallHistory.assign (2 * length + 4, 0.0);
    profileShear.assign (length + 4, 0.0);
    profileHeight.assign (length + 4, 0.0);
    windowValues.assign (length + 4, 0.0);
    writePosition = 0;
    // Neither value can match a real step or radius, so prepareWindow recomputes on its next call.
    windowStep = windowScanRadius = -1.0; // the window is worked out again for the new ring

    lowPass = designLowPassBiquad (462.0 / sampleRate, 0.7071067811865476);
    // Needs the new sampleRate, and marks the geometry dirty, which gets the freshly zeroed
    // profile filled before it is read.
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
    // The lower limit matches the speed the ring was sized for; a slower disc would need more
    // entries than the ring holds. A non-finite speed keeps the old one, but the samples per
    // revolution are still refreshed for a changed rate.
    if (std::isfinite (newRpm))
        rpm = std::max (slowestRpm, newRpm);

    samplesPerRevolution = sampleRate * 60.0 / rpm;

    // The profile's step along the groove depends on the speed.
    geometryDirty = true;
}

void TonearmModel::setTrackingAngle (bool automatic, double degrees) noexcept
{
    // Repeating the automatic setting costs nothing, whereas each manual call forces a profile
    // rebuild.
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
    // These three values affect the angle only in automatic mode; a manual angle ignores them.
    armLength = geometry.armLength;
    overhang = geometry.overhang;
    offsetAngle = geometry.offsetDegrees;
    geometryDirty = true;
}

int TonearmModel::windowHalfLength (double step) const noexcept
{
    if (! (step > 0.0) || ! std::isfinite (step))
        return 0;

    return windowHalfLengthFromRatio (std::ceil (contactHalfLength / step), step);
}

int TonearmModel::windowHalfLengthFromRatio (double ratio, double step) const noexcept
{
    const int halfRing = ringLength / 2;

    if (! (ratio > 0.0))
        return 0;

    // Limiting the ratio before the cast keeps a huge value from overflowing int; the clamp below
    // brings halfRing + 1 back into the ring.
    int n = ratio < static_cast<double> (halfRing) ? static_cast<int> (ratio) : halfRing + 1;

    // Rounding up may put the outer entries beyond the tip's scan radius. With a contact half
    // length of 1.27e-5 and a step of 1.1e-5 the ratio is 2, but 2.2e-5 exceeds a scan radius of
    // 1.8e-5, so n becomes 1.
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
    const int centre = ringLength / 2;
    // Step times the tangent of the tracking error: the sideways shift of the tip from one entry
    // to the next.
    const double shearPerStep = step * trackingSin / trackingCos;
    const double inverseScan = scanRadius > 0.0 ? 1.0 / scanRadius : 0.0;

    for (int k = -n; k <= n; ++k)
    {
        const double u = k * step;
        const double arg = 1.0 - u * u * inverseScan * inverseScan;
        profileShear[static_cast<size_t> (centre + k)] = k * shearPerStep;
        // Circular section of the tip, full height at the centre and zero at scanRadius. The max
        // keeps the square root from seeing a negative argument.
        profileHeight[static_cast<size_t> (centre + k)] = tipHeight * std::sqrt (std::max (0.0, arg));
    }

    profileRadius = radius;
    profileStep = step;
    ++profileBuilds;
}

void TonearmModel::saveGeometry (GeometryState& s) const noexcept
{
    // Filled by position, so this order must match the member order of GeometryState.
    s = { trackingCos, trackingSin, trackingAngle, profileRadius, profileStep,
          windowStep, windowContactHalfLength, windowScanRadius, windowInverseScan, windowRatio,
          fallAcceleration, fallVelocityStep, fallPositionStep, fallMaxAcceleration,
          profileBuilds, windowHalf, fallSide, geometryDirty };
}

void TonearmModel::restoreGeometry (const GeometryState& s) noexcept
{
    // Restored before the rebuild, because with a manual angle updateGeometry reads the sine and
    // cosine as they stand.
    trackingCos = s.trackingCos;
    trackingSin = s.trackingSin;
    trackingAngle = s.trackingAngle;

    // A dirty profile is rebuilt on the next sample anyway.
    if (s.profileBuilds != profileBuilds && ! s.geometryDirty)
    {
        geometryDirty = true;
        updateGeometry (s.profileRadius);
    }

    // Must follow the rebuild, which itself changes the radius, the step, the build count and the
    // dirty flag.
    profileRadius = s.profileRadius;
    profileStep = s.profileStep;
    profileBuilds = s.profileBuilds;
    geometryDirty = s.geometryDirty;
    windowStep = s.windowStep;
    windowContactHalfLength = s.windowContactHalfLength;
    windowScanRadius = s.windowScanRadius;
    windowInverseScan = s.windowInverseScan;
    windowRatio = s.windowRatio;
    windowHalf = s.windowHalf;
    fallAcceleration = s.fallAcceleration;
    fallVelocityStep = s.fallVelocityStep;
    fallPositionStep = s.fallPositionStep;
    fallMaxAcceleration = s.fallMaxAcceleration;
    fallSide = s.fallSide;
}

void TonearmModel::push (double wallPosition) noexcept
{
    if (wallHistory.empty())
        return;

    wallHistory[static_cast<size_t> (writePosition)] = wallPosition;
    wallHistory[static_cast<size_t> (writePosition + ringLength)] = wallPosition;

    // After the step writePosition is the oldest entry, and so the start of the history in time
    // order.
    if (++writePosition >= ringLength)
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
    const double r = radius >= smallestRadius ? radius : smallestRadius; // also catches a NaN radius

    // updateGeometry's own test, here so that the call is made only when the profile is rebuilt.
    if (geometryDirty || ! (std::abs (r - profileRadius) < 0.0001))
        updateGeometry (r);

    // Below Quality 2 the step is the profile's, fixed between geometry updates.
    const double step = quality != 2 ? profileStep : twoPi * r / samplesPerRevolution;

    // The window only changes with the step or the tip, so below Quality 2 the ceil and the divisions are
    // skipped on almost every sample.
    if (contactHalfLength != windowContactHalfLength || scanRadius != windowScanRadius)
    {
        windowContactHalfLength = contactHalfLength;
        windowScanRadius = scanRadius;
        windowInverseScan = scanRadius > 0.0 ? 1.0 / scanRadius : 0.0;
        // The half length depends on the tip as well as the step, so a changed tip must force the
        // block below even at an unchanged step.
        windowStep = -1.0;
    }

    if (step != windowStep)
    {
        windowStep = step;

        if (! (step > 0.0) || ! std::isfinite (step))
        {
            windowHalf = 0;
            windowRatio = 0.0;
        }
        else
        {
            // At Quality 2 the step moves on every sample but the ratio's ceiling seldom does: ceil (q) is
            // the last ratio R exactly when R - 1 < q <= R.
            const double quotient = contactHalfLength / step;
            // A ratio of 4 holds while the quotient is above 3 and at most 4. The initial 0 fails
            // for any positive quotient, so the first pass computes it.
            if (! (quotient <= windowRatio && quotient > windowRatio - 1.0))
                windowRatio = std::ceil (quotient);

            // Redone even when the ratio holds, since the comparison with scanRadius depends on
            // the step itself.
            windowHalf = windowHalfLengthFromRatio (windowRatio, step);
        }
    }

    return step;
}

void TonearmModel::followRadius (double radius) noexcept
{
    if (! wallHistory.empty())
        prepareWindow (radius);
}

double TonearmModel::trace (double radius) noexcept
{
    const double step = prepareWindow (radius);
    const int centre = ringLength / 2;
    const int n = windowHalf;

    // Ring index of window entry -n; the doubled ring holds the whole window from there.
    int first = writePosition + centre - n;
    // One subtraction is enough, as the sum stays below twice the ring length. With a ring of 37,
    // writePosition 30 and n = 4, 30 + 18 - 4 = 44 becomes 7, and the window is entries 7 to 15.
    if (first >= ringLength)
        first -= ringLength;

    // With a single entry there is no shape to trace: the centre wall sample is returned with the
    // usual delay, bypassing the low-pass and the flight state.
    if (n == 0)
        return wallHistory[static_cast<size_t> (first)];

    TonearmWindow window;
    window.walls = wallHistory.data() + first;
    window.shear = profileShear.data() + (centre - n);
    window.height = profileHeight.data() + (centre - n);
    window.n = n;
    window.step = step;
    window.trackingSin = trackingSin;
    window.trackingCos = trackingCos;
    window.inverseScan = windowInverseScan;
    window.tipHeight = tipHeight;
    window.wallA = side == 0;
    window.exact = quality == 2;

    double* const values = windowValues.data();
    return followTip (tipFromValues (values, traceTonearmWindow (window, values), n));
}

double TonearmModel::tipFromValues (const double* values, int best, int n) const noexcept
{
    return side == 0 ? tipFromWindow<true> (values, best, n, tipHeight) : tipFromWindow<false> (values, best, n, tipHeight);
}

double TonearmModel::followTip (double t) noexcept
{
    const bool wallA = side == 0;
    // Contact and flight are judged on the low-passed motion; the remainder t - y is added back at
    // the end, so a tip in contact returns t apart from rounding.
    const double y = lowPass.processSample (t);

    if (maxAcceleration != fallMaxAcceleration || side != fallSide)
    {
        fallMaxAcceleration = maxAcceleration;
        fallSide = side;
        fallAcceleration = wallA ? -maxAcceleration : maxAcceleration;
        fallVelocityStep = fallAcceleration * period;
        fallPositionStep = 0.5 * fallAcceleration * period * period;
    }

    double tip;

    if (inContact)
    {
        const double velocity = (y - lowPrevious2) / doublePeriod;
        // Where the tip would be if it left the wall one sample ago at the wall's speed and fell
        // at maxAcceleration. At 1000 m/s^2 and 88200 Hz the last term is 6.4e-8 m in size, so
        // wall A drops the tip once y + lowPrevious2 - 2 * lowPrevious falls below about -1.29e-7
        // m.
        const double predicted = velocity * period + lowPrevious + fallPositionStep;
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
        // The stored velocity belongs to the start of the previous interval, so it is advanced
        // before the position uses it.
        flightVelocity += fallVelocityStep;
        flightPosition += flightVelocity * period + fallPositionStep;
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

    // Shifted in this order, and during flight too, so that the velocity estimate after a landing
    // comes from the wall's own recent motion.
    lowPrevious2 = lowPrevious;
    lowPrevious = y;
    return (t - y) + tip;
}

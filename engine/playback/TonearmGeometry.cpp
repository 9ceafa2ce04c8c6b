/*
 * Finds the angle between pickup and groove at a given radius from the triangle of spindle, pivot
 * and stylus. pickupTrackingErrorAt chooses a geometry by pickup type and passes it to
 * trackingErrorDegrees, which limits the result to 6 degrees either way.
 */
#include "engine/playback/TonearmGeometry.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double pi = 3.141592653589793;
    constexpr double smallestRadius = 0.048;
    constexpr double largestError = 6.0;
}

double trackingErrorDegrees (double armLength, double overhang, double offsetDegrees, double radius) noexcept
{
    const double pivotToSpindle = armLength - overhang;
    // The floor also keeps the divisor below away from zero.
    const double r = std::max (radius, smallestRadius);

    // Outside the arm's reach the cosine would leave [-1, 1]; the clamp below caps the angle anyway.
    const double c = std::clamp ((armLength * armLength + r * r - pivotToSpindle * pivotToSpindle) / (2.0 * r * armLength),
                                 -1.0, 1.0);
    // For arm 0.23, overhang 0.015, offset 22 and radius 0.1, c is 0.3625 and acos gives about
    // 68.75 degrees, leaving an error of about -0.75.
    const double angle = 90.0 - std::acos (c) * (180.0 / pi) - offsetDegrees;

    // A NaN radius passes through both max and clamp, so it is caught here and becomes no error.
    if (std::isnan (angle))
        return 0.0;

    return std::clamp (angle, -largestError, largestError);
}

TonearmGeometry tonearmGeometryHifi() noexcept
{
    // Evaluates to an overhang of about 0.01225 and an offset of about 17.13 degrees, computed
    // once on the first call.
    static const TonearmGeometry geometry { 0.305, 0.305 - std::sqrt (0.0857), std::asin (0.2945901639344262) * (180.0 / pi) };
    return geometry;
}

TonearmGeometry tonearmGeometryClub() noexcept
{
    return { 0.23, 0.015, 22.0 };
}

TonearmGeometry tonearmGeometryMidfi() noexcept
{
    static const TonearmGeometry geometry = []
    {
        // The overhang comes to about 0.0186 and the offset to about 23.97 degrees.
        constexpr double armLength = 0.23;
        return TonearmGeometry { armLength,
                                 armLength - std::sqrt (armLength * armLength - 0.00819698),
                                 std::asin (0.09345 / armLength) * (180.0 / pi) };
    }();
    return geometry;
}

TonearmGeometry tonearmGeometryFor (PickupType type) noexcept
{
    switch (type)
    {
        case PickupType::pickupHifi:  return tonearmGeometryHifi();
        case PickupType::pickupMidfi: return tonearmGeometryMidfi();
        case PickupType::pickupClub:
        case PickupType::latheInput:
        case PickupType::latheFeedback:
            break;
    }
    return tonearmGeometryClub();
}

double pickupTrackingErrorAt (PickupType type, double radius) noexcept
{
    const int index = static_cast<int> (type);
    // Types outside 2 to 4 get zero error here, rather than the Club geometry that
    // tonearmGeometryFor falls back to.
    if (index < 2 || index > 4)
        return 0.0;

    const auto g = tonearmGeometryFor (type);
    return trackingErrorDegrees (g.armLength, g.overhang, g.offsetDegrees, radius);
}

/*
 * Checks the angle between the stylus and the groove tangent for several arm geometries.
 * pickupTrackingErrorAt looks the angle up by pickup type, while trackingErrorDegrees takes arm
 * length, overhang and offset directly, which lets the tests reach the clamps with arms that no
 * pickup type has to provide. Radii and lengths are in metres, angles in degrees.
 */
#include "engine/playback/TonearmGeometry.h"
#include "tests/support/TestSupport.h"

namespace
{
    struct ErrorCase
    {
        PickupType type;
        double radius;
        double expectedDegrees;
    };

    // Reference values from the tracking-error law evaluated independently in Python (math.acos, degrees).
    const ErrorCase errorCases[] = {
        { PickupType::pickupHifi, 0.048, 2.0666 },  { PickupType::pickupHifi, 0.08, -0.7981 },
        { PickupType::pickupHifi, 0.146, 1.6263 },  { PickupType::pickupClub, 0.06, -0.1435 },
        { PickupType::pickupClub, 0.15, 3.0131 },   { PickupType::pickupMidfi, 0.048, 4.4247 },
        { PickupType::pickupMidfi, 0.1, -0.6703 },  { PickupType::pickupMidfi, 0.12, 0.1921 },
    };
}

TEST (TonearmGeometry, TrackingErrorFollowsTheArmGeometryOfEachPickup)
{
    for (const auto& c : errorCases)
        EXPECT_NEAR (pickupTrackingErrorAt (c.type, c.radius), c.expectedDegrees, 1.0e-4)
            << getPickupTypeName (c.type) << " at " << c.radius;
}

TEST (TonearmGeometry, SmallRadiiCountAsTheInnermostGrooveAndErrorsAreClamped)
{
    const auto hifi = tonearmGeometryHifi();
    // Exact equality holds because a radius below 0.048 is replaced by 0.048 before the angle is
    // worked out.
    EXPECT_EQ (trackingErrorDegrees (hifi.armLength, hifi.overhang, hifi.offsetDegrees, 0.01),
               trackingErrorDegrees (hifi.armLength, hifi.overhang, hifi.offsetDegrees, 0.048));

    // The offset angle counts against the error, so a large positive offset ends at the lower
    // limit and a negative one at the upper.
    EXPECT_EQ (trackingErrorDegrees (0.23, 0.015, 60.0, 0.1), -6.0);
    EXPECT_EQ (trackingErrorDegrees (0.23, 0.015, -60.0, 0.1), 6.0);

    // Far outside the arm's reach the law has no angle; the result stays finite and clamped.
    const double far = trackingErrorDegrees (0.23, 0.015, 22.0, 5.0);
    // The pivot sits 0.23 - 0.015 = 0.215 m from the spindle, so the stylus reaches at most 0.445
    // m, far short of 5 m.
    EXPECT_TRUE (std::isfinite (far));
    EXPECT_LE (std::abs (far), 6.0);
}

TEST (TonearmGeometry, MonitorTypesHaveNoTrackingError)
{
    EXPECT_EQ (pickupTrackingErrorAt (PickupType::latheInput, 0.1), 0.0);
    EXPECT_EQ (pickupTrackingErrorAt (PickupType::latheFeedback, 0.1), 0.0);
    // A type value without an arm of its own gives zero too.
    EXPECT_EQ (pickupTrackingErrorAt (static_cast<PickupType> (9), 0.1), 0.0);
}

TEST (TonearmGeometry, ArmGeometriesMatchTheirConstructions)
{
    EXPECT_NEAR (tonearmGeometryHifi().overhang, 0.012254376633911046, 1.0e-15);
    EXPECT_NEAR (tonearmGeometryHifi().offsetDegrees, 17.13296344131566, 1.0e-12);
    EXPECT_EQ (tonearmGeometryClub().armLength, 0.23);
    EXPECT_NEAR (tonearmGeometryMidfi().overhang, 0.01856911294704361, 1.0e-15);
    EXPECT_NEAR (tonearmGeometryMidfi().offsetDegrees, 23.972890144235905, 1.0e-12);
}

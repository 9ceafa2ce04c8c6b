#include "engine/playback/TonearmModel.h"
#include "tests/support/TestSupport.h"

namespace
{
    TonearmModel makeArm (double tracingRate, double rpm, int side = 0)
    {
        TonearmModel arm;
        arm.side = side;
        arm.setGeometry (tonearmGeometryClub());
        arm.prepare (tracingRate, rpm);
        return arm;
    }
}

TEST (TonearmModel, RingHoldsTheLargestWindow)
{
    EXPECT_EQ (TonearmModel::ringLengthFor (176400.0), 73);

    // Innermost groove at the slowest speed with the largest tip: the window reaches its largest size and
    // stays inside the ring.
    auto arm = makeArm (176400.0, 16.666666666666668);
    arm.contactHalfLength = TonearmModel::largestContactHalfLength;
    arm.scanRadius = 1.0e-3;
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE (std::isfinite (arm.process (1.0e-5 * std::sin (i * 0.01), 0.048)));
}

TEST (TonearmModel, ProfileFollowsTheRadiusLazily)
{
    auto arm = makeArm (176400.0, 33.333333333333336);
    arm.process (0.0, 0.1);
    EXPECT_EQ (arm.getProfileRadius(), 0.1);

    arm.process (0.0, 0.10009);
    EXPECT_EQ (arm.getProfileRadius(), 0.1);

    arm.process (0.0, 0.10011);
    EXPECT_EQ (arm.getProfileRadius(), 0.10011);

    arm.process (0.0, 0.01); // below the innermost groove
    EXPECT_EQ (arm.getProfileRadius(), TonearmModel::smallestRadius);
}

TEST (TonearmModel, ManualTrackingAngleIsClampedAndAutomaticFollowsTheGeometry)
{
    auto arm = makeArm (176400.0, 33.333333333333336);
    arm.setTrackingAngle (false, 10.0);
    arm.process (0.0, 0.1);
    EXPECT_EQ (arm.getTrackingAngle(), 6.0);

    arm.setTrackingAngle (true, 10.0);
    arm.process (0.0, 0.1);
    EXPECT_NEAR (arm.getTrackingAngle(), pickupTrackingErrorAt (PickupType::pickupClub, 0.1), 1.0e-12);
}

TEST (TonearmModel, SlowWallIsFollowedAfterTheCentreDelay)
{
    // A slowly moving wall is traced without loss: the tip reproduces it delayed by the ring centre.
    auto arm = makeArm (176400.0, 33.333333333333336);
    const int centre = arm.getRingLength() / 2;
    std::vector<double> in, out;
    for (int i = 0; i < 20000; ++i)
    {
        in.push_back (2.0e-5 * std::sin (6.283185307179586 * 100.0 * i / 176400.0));
        out.push_back (arm.process (in.back(), 0.12));
    }
    for (size_t i = 10000; i < out.size(); ++i)
        ASSERT_NEAR (out[i], in[i - (size_t) centre], 2.0e-8) << i;
}

TEST (TonearmModel, TipLeavesAFallingWallItCannotFollow)
{
    for (int side : { 0, 1 })
    {
        auto arm = makeArm (176400.0, 33.333333333333336, side);
        arm.maxAcceleration = 10.0;
        bool leftTheWall = false;
        const double direction = side == 0 ? -1.0 : 1.0; // wall A falls, wall B rises away from its tip
        for (int i = 0; i < 4000; ++i)
        {
            const double wall = i < 1000 ? 0.0 : direction * 1.0e-4 * std::sin (6.283185307179586 * 2000.0 * i / 176400.0);
            ASSERT_TRUE (std::isfinite (arm.process (wall, 0.1)));
            leftTheWall = leftTheWall || ! arm.isInContact();
        }
        EXPECT_TRUE (leftTheWall) << side;
    }
}

TEST (TonearmModel, InsaneQualityStaysFiniteWithWallsFarFromTheTip)
{
    for (int side : { 0, 1 })
    {
        auto arm = makeArm (705600.0, 16.666666666666668, side);
        arm.quality = 2;
        arm.scanRadius = 3.8e-6;
        arm.tipHeight = 3.8e-6;
        arm.contactHalfLength = 2.6e-6;
        arm.setTrackingAngle (false, 6.0);
        for (int i = 0; i < 3000; ++i)
        {
            const double wall = (i % 50 < 25 ? 1.0 : -1.0) * 5.0e-3; // millimetres away from the tip centre
            const double tip = arm.process (wall, 0.048 + i * 1.0e-5);
            ASSERT_TRUE (std::isfinite (tip)) << i;
            ASSERT_LT (std::abs (tip), 1.0);
        }
    }
}

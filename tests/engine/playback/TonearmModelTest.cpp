#include "engine/playback/TonearmModel.h"
#include "engine/playback/TonearmWindow.h"
#include "tests/support/TestSupport.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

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

TEST (TonearmModel, RestoredGeometryTracesAsIfTheArmNeverMoved)
{
    // A saved geometry put back after the profile was rebuilt at another radius must give the same bits as
    // an arm that never went there (a reset keeps the geometry, so the pickup model relies on this).
    struct Case
    {
        int quality;
        bool automatic;
    };
    for (const auto c : { Case { 1, true }, Case { 2, false } })
    {
        auto wall = [] (int i) { return 2.0e-5 * std::sin (i * 0.05) + 5.0e-6 * std::sin (i * 0.31); };
        auto setUp = [&c]
        {
            auto arm = makeArm (176400.0, 33.333333333333336);
            arm.quality = c.quality;
            arm.setTrackingAngle (c.automatic, 3.0);
            return arm;
        };
        auto restored = setUp(), reference = setUp();

        for (int i = 0; i < 200; ++i)
        {
            restored.process (wall (i), 0.1);
            reference.process (wall (i), 0.1);
        }

        TonearmModel::GeometryState state;
        restored.saveGeometry (state);
        for (int i = 0; i < 200; ++i)
            restored.process (wall (i), 0.12);
        ASSERT_EQ (restored.getProfileRadius(), 0.12);
        restored.restoreGeometry (state);

        for (auto* arm : { &restored, &reference })
        {
            arm->followRadius (0.10005);
            arm->reset();
        }
        EXPECT_EQ (restored.getProfileRadius(), 0.1);
        EXPECT_EQ (restored.getTrackingAngle(), reference.getTrackingAngle());

        auto bits = [] (double x) { std::uint64_t u; std::memcpy (&u, &x, sizeof u); return u; };
        for (int i = 0; i < 400; ++i)
            ASSERT_EQ (bits (restored.process (wall (i), 0.10005)), bits (reference.process (wall (i), 0.10005)))
                << "quality " << c.quality << " sample " << i;
    }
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

namespace
{
    enum class WindowCase { varied, flat, tieLater, lowestLast, notANumber, notANumberAtTheEnds, notANumberEverySecond,
                            notANumberPastTheWindow, scanOfZero, farFromTheTip };

    std::uint64_t bitsOf (double v)
    {
        std::uint64_t b;
        std::memcpy (&b, &v, sizeof b);
        return b;
    }

    // The scalar arithmetic per entry and the scan "first value below the lowest so far" (NaN never wins).
    int traceWindowScalar (const TonearmWindow& w, double* values)
    {
        double lowest = std::numeric_limits<double>::infinity();
        int best = 0;
        for (int j = 0; j <= 2 * w.n; ++j)
        {
            double x, h;
            if (w.exact)
            {
                const double u = (j - w.n) * w.step;
                const double across = (u * w.trackingCos - w.walls[j] * w.trackingSin) * w.inverseScan;
                x = u * w.trackingSin + w.walls[j] * w.trackingCos;
                h = w.tipHeight * std::sqrt (std::max (0.0, 1.0 - across * across));
            }
            else
            {
                x = w.walls[j] + w.shear[j];
                h = w.height[j];
            }
            values[j] = w.wallA ? -(x + h) : x - h;
            if (values[j] < lowest)
            {
                lowest = values[j];
                best = j;
            }
        }
        return best;
    }
}

TEST (TonearmModel, WindowFormsGiveTheScalarBitsAndEntry)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<double> unit (-1.0, 1.0);
    const auto forms = tonearmWindowHasAvx2 ? std::vector { &traceTonearmWindowBaseline, &traceTonearmWindowAvx2 }
                                            : std::vector { &traceTonearmWindowBaseline };

    for (auto c : { WindowCase::varied, WindowCase::flat, WindowCase::tieLater, WindowCase::lowestLast,
                    WindowCase::notANumber, WindowCase::notANumberAtTheEnds, WindowCase::notANumberEverySecond,
                    WindowCase::notANumberPastTheWindow, WindowCase::scanOfZero, WindowCase::farFromTheTip })
        for (int n : { 1, 2, 3, 4, 5, 8, 9, 18 }) // 2n + 1 is 3 or 1 past a multiple of 4
            for (bool exact : { false, true })
                for (bool wallA : { true, false })
                {
                    const int total = 2 * n + 1;
                    // Past the window the walls would give the lowest value of all: the forms must not look there.
                    std::vector<double> walls (total + 3, wallA ? 1.0 : -1.0), shear (total + 3, 0.0), height (total + 3, 0.0);
                    for (int j = 0; j < total; ++j)
                    {
                        const double k = j - n;
                        walls[j] = 1.0e-5 * unit (rng) * std::pow (10.0, 2.0 * unit (rng));
                        shear[j] = k * 1.0e-7;
                        height[j] = 1.8e-5 * std::sqrt (std::max (0.0, 1.0 - k * k / (n * n + 1.0)));
                    }

                    const int low = total - 1 - n / 2;
                    switch (c)
                    {
                        case WindowCase::varied: break;
                        case WindowCase::flat:
                            std::fill_n (walls.begin(), total, 3.0e-6);
                            std::fill_n (shear.begin(), total, 0.0);
                            std::fill_n (height.begin(), total, 0.0);
                            break;
                        case WindowCase::tieLater: // the same lowest value at two entries: the first wins
                            for (int j : { low - 1 - n / 2, low })
                            {
                                walls[j] = wallA ? 1.0e-3 : -1.0e-3;
                                shear[j] = 0.0;
                                height[j] = 0.0;
                            }
                            break;
                        case WindowCase::lowestLast:
                            walls[total - 1] = wallA ? 1.0e-3 : -1.0e-3;
                            break;
                        case WindowCase::notANumber: // NaN where the lowest would be, then every entry NaN
                            walls[low] = std::numeric_limits<double>::quiet_NaN();
                            if (n == 18)
                                std::fill_n (walls.begin(), total, std::numeric_limits<double>::quiet_NaN());
                            break;
                        // A NaN entry is passed over whichever lane and pass it falls in: the vector forms' minimum
                        // keeps the lowest so far against a NaN only with its operands in the scalar order.
                        case WindowCase::notANumberAtTheEnds:
                            walls[0] = walls[total - 1] = std::numeric_limits<double>::quiet_NaN();
                            break;
                        case WindowCase::notANumberEverySecond:
                            for (int j = n % 2; j < total; j += 2)
                                walls[j] = std::numeric_limits<double>::quiet_NaN();
                            break;
                        case WindowCase::notANumberPastTheWindow: // what the forms read past the end is never looked at
                            std::fill (walls.begin() + total, walls.end(), std::numeric_limits<double>::quiet_NaN());
                            break;
                        case WindowCase::scanOfZero: // see below: across is 0 x infinity, a NaN, at the centre entry
                            walls[n] = 0.0;
                            break;
                        case WindowCase::farFromTheTip: // millimetres away: no square of a negative
                            for (int j = 0; j < total; ++j)
                                walls[j] = (j % 3 == 0 ? 5.0e-3 : -5.0e-3) * (1.0 + j * 1.0e-3);
                            break;
                    }

                    TonearmWindow window;
                    window.walls = walls.data();
                    window.shear = shear.data();
                    window.height = height.data();
                    window.n = n;
                    window.step = 1.7e-6;
                    window.trackingSin = std::sin (0.05);
                    window.trackingCos = std::cos (0.05);
                    // With no scan width the tip's height at the centre is max (0, NaN), which is 0 only with
                    // the operands in the scalar order.
                    window.inverseScan = c == WindowCase::scanOfZero ? std::numeric_limits<double>::infinity() : 1.0 / 1.8e-5;
                    window.tipHeight = 1.8e-5;
                    window.wallA = wallA;
                    window.exact = exact;

                    std::vector<double> expected (total + 3, 0.0);
                    const int expectedEntry = traceWindowScalar (window, expected.data());

                    for (size_t f = 0; f < forms.size(); ++f)
                    {
                        SCOPED_TRACE (testing::Message() << "case " << static_cast<int> (c) << " n " << n << " exact "
                                                         << exact << " wallA " << wallA << " form " << f);
                        std::vector<double> values (total + 3, -7.0);
                        EXPECT_EQ (forms[f] (window, values.data()), expectedEntry);
                        for (int j = 0; j < total; ++j)
                            ASSERT_EQ (bitsOf (values[j]), bitsOf (expected[j])) << j;
                    }

                    // The ties hold where the profile gives every entry the same shape (the exact tip turns the walls).
                    if (c == WindowCase::flat && ! exact)
                    {
                        EXPECT_EQ (expectedEntry, 0);
                    }
                    else if (c == WindowCase::tieLater && ! exact)
                    {
                        EXPECT_EQ (expectedEntry, low - 1 - n / 2);
                    }
                }
}

/*
 * Pins down the static limiter curve: unchanged below a threshold, a polynomial knee, then a
 * constant ceiling. The knee is tested on its own first, then the whole curve through its output
 * and gain at chosen points, over a fine grid and for non-finite input.
 */
#include "engine/limiters/LimiterCurve.h"
#include "tests/support/TestSupport.h"

#include <cmath>

TEST (LimiterCurve, FieldsMatchTheKneeTable)
{
    LimiterCurve curve;
    EXPECT_DOUBLE_EQ (curve.getCeiling(), 1.0);
    EXPECT_DOUBLE_EQ (curve.getThreshold(), 0.7079457843841379);
    // The threshold is 3 dB below the ceiling, 10^(-3/20), and the knee width is the distance
    // between them: 1 - 0.70795 = 0.29205.
    EXPECT_DOUBLE_EQ (curve.getKneeEnd(), 1.2350123766283891);
    EXPECT_DOUBLE_EQ (curve.getKneeWidth(), 0.2920542156158621);
}

TEST (LimiterCurve, KneePolynomialJoinsIdentityAndCeiling)
{
    const double h = LimiterCurve::kneeSpan;
    EXPECT_NEAR (LimiterCurve::knee (h), 1.0, 1e-15);
    EXPECT_EQ (LimiterCurve::knee (0.0), 0.0);

    const double e = 1e-6;
    // Central differences check the slopes at both joints: 0 where the knee meets the flat ceiling
    // and 1 where it leaves the identity. They call knee slightly outside 0 to h, so it must give
    // usable values there too.
    EXPECT_NEAR ((LimiterCurve::knee (h + e) - LimiterCurve::knee (h - e)) / (2 * e), 0.0, 1e-9);
    EXPECT_NEAR ((LimiterCurve::knee (e) - LimiterCurve::knee (-e)) / (2 * e), 1.0, 1e-9);

    // The published constants, recovered from the polynomial's odd coefficients.
    const double c5 = -0.1885480107003341, c7 = 0.08270273922137554, c9 = -0.01481264680793888, c11 = 0.0009923096247055638;
    for (double x : { 0.1, 0.7, 1.3, 1.8 })
        EXPECT_NEAR (LimiterCurve::knee (x), x + c5 * std::pow (x, 5) + c7 * std::pow (x, 7) + c9 * std::pow (x, 9) + c11 * std::pow (x, 11), 1e-15);
}

TEST (LimiterCurve, GainIsExactlyOneBelowThresholdAndCeilingAboveKneeEnd)
{
    LimiterCurve curve;
    struct Case { double x; double expectedOutput; };
    const Case cases[] = {
        { 0.0, 0.0 },
        { 0.5, 0.5 },
        { 0.7079457843841378, 0.7079457843841378 },
        { -0.7, -0.7 },
        { 1.2350123766283891, 1.0 },
        { 1.5, 1.0 },
        { 1000.0, 1.0 },
        { -3.0, -1.0 },
    };
    for (auto c : cases)
    {
        EXPECT_NEAR (curve.outputFor (c.x), c.expectedOutput, 1e-15) << c.x;
        // Strictly below the threshold the gain must be exactly 1, so quiet signals pass bit for
        // bit; the case on the threshold itself only has to match within rounding.
        if (std::abs (c.x) < curve.getThreshold())
        {
            EXPECT_EQ (curve.gainFor (c.x), 1.0) << c.x;
        }
    }
}

TEST (LimiterCurve, OutputIsSmoothMonotonicOddAndNeverAboveCeiling)
{
    for (double ceiling : { 1.0, 0.25 })
    {
        LimiterCurve curve (ceiling);
        double previous = 0.0;
        for (int i = 1; i <= 4000; ++i)
        {
            // The grid runs to twice the ceiling, so for a ceiling of 1 it passes the knee's end
            // at 1.235 and covers the flat part.
            const double x = i * 0.0005 * ceiling;
            const double y = curve.outputFor (x);
            EXPECT_GE (y, previous - 1e-15) << x;
            EXPECT_LE (y, ceiling * (1.0 + 1e-15)) << x;
            EXPECT_LT (y - previous, 0.0005 * ceiling + 1e-12) << x; // slope never above 1
            EXPECT_DOUBLE_EQ (curve.outputFor (-x), -y);
            previous = y;
        }
    }
}

TEST (LimiterCurve, NanGivesUnitGain)
{
    LimiterCurve curve;
    EXPECT_EQ (curve.gainFor (std::nan ("")), 1.0);
    // Above the knee the gain is the ceiling divided by the magnitude, as 1000 needs 0.001, so
    // infinity must end at 0 and not at NaN.
    EXPECT_DOUBLE_EQ (curve.gainFor (std::numeric_limits<double>::infinity()), 0.0);
}

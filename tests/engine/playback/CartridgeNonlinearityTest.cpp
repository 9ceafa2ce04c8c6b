#include "engine/playback/CartridgeNonlinearity.h"
#include "tests/support/TestSupport.h"

TEST (CartridgeNonlinearity, RestOperatingPointGivesSilenceForSilence)
{
    for (double bias : { -0.01, 0.0, 0.003, 0.0095, 0.01 })
    {
        CartridgeNonlinearity n;
        n.gain = 3926.9908169872406;
        n.bias = bias;
        n.prepare (88200.0);
        n.reset();
        const double rest = n.operatingPoint;

        // The rest point is solved for the exact curve; the rational approximation leaves a residue four
        // orders below the bias it cancels.
        EXPECT_NEAR (n.process (0.0) * n.gain, 0.0, 1.0e-6) << bias;
        EXPECT_NEAR (n.operatingPoint, rest, 1.0e-9) << bias;
    }
}

TEST (CartridgeNonlinearity, UnitSlopeForSmallSignalsWithoutBias)
{
    CartridgeNonlinearity n;
    n.gain = 1000.0;
    n.reset();
    EXPECT_EQ (n.operatingPoint, 0.0);
    EXPECT_NEAR (n.process (1.0e-9) / 1.0e-9, 1.0, 1.0e-4);
}

TEST (CartridgeNonlinearity, ServoRemovesTheMeanOfTheBentOutput)
{
    CartridgeNonlinearity n;
    n.gain = 1.0 / (1.0e-5);
    n.bias = 0.01;
    n.prepare (44100.0);
    n.reset();

    // A loud sine is bent asymmetrically; after the servo settles its output has no mean.
    const auto x = testsupport::sine (500.0, 44100.0, 44100 * 4, 1.0e-6);
    double sum = 0.0, power = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double y = n.process (x[i]);
        ASSERT_TRUE (std::isfinite (y));
        if (i >= x.size() - 44100)
        {
            sum += y;
            power += y * y;
        }
    }
    EXPECT_LT (std::abs (sum / 44100.0), 1.0e-3 * std::sqrt (power / 44100.0));
}

TEST (CartridgeNonlinearity, HugeInputsStayFiniteAndContinuous)
{
    CartridgeNonlinearity n;
    n.gain = 1.0;
    n.reset();
    double previous = n.process (-50.0);
    for (double x = -50.0; x <= 50.0; x += 0.001)
    {
        n.operatingPoint = 0.0;
        const double y = n.process (x);
        ASSERT_TRUE (std::isfinite (y));
        ASSERT_LT (std::abs (y - previous), 0.01) << x;
        previous = y;
    }
}

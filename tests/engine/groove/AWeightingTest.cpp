#include "engine/groove/AWeighting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // IEC 61672-1 A-weightings (dB) at the exact base-10 one-third-octave frequencies
    // 1000 x 10^(n/10), n = -20 ... 13 (10 Hz to 20 kHz).
    constexpr double iecTable[] = { -70.4, -63.4, -56.7, -50.5, -44.7, -39.4, -34.6, -30.2, -26.2, -22.5,
                                    -19.1, -16.1, -13.4, -10.9, -8.6, -6.6, -4.8, -3.2, -1.9, -0.8,
                                    0.0, 0.6, 1.0, 1.2, 1.3, 1.2, 1.0, 0.5, -0.1, -1.1,
                                    -2.5, -4.3, -6.6, -9.3 };
}

class AWeightingTest : public ::testing::TestWithParam<double>
{
};

TEST_P (AWeightingTest, MatchesTheStandardTableWithinHalfADecibel)
{
    const auto rate = GetParam();
    const auto cascade = aweighting::designStereoCascade (rate);
    ASSERT_EQ (cascade.getSectionCount(), 3);

    // from 20 Hz: prewarping at 12.2 kHz compresses the lowest octave slightly (-0.54 dB at 10 Hz at
    // 176.4 kHz, about -2 dB at 88.2 kHz)
    for (int n = -17; n <= 13; ++n)
    {
        const auto f = 1000.0 * std::pow (10.0, n / 10.0);
        const auto dB = 20.0 * std::log10 (std::abs (cascade.responseAt (f / rate)));
        EXPECT_NEAR (dB, iecTable[n + 20], 0.5) << f << " Hz at " << rate << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (OversampledRates, AWeightingTest, ::testing::Values (176400.0, 192000.0, 352800.0, 384000.0),
                          [] (const ::testing::TestParamInfo<double>& tested) { return std::to_string ((int) tested.param) + "Hz"; });

TEST (AWeightingAnalogTest, SectionsAreNormalisedToThePrewarpingFrequency)
{
    const auto analog = aweighting::designAnalog();
    const auto w0 = 1.0 / aweighting::prewarpTimeConstant;
    EXPECT_NEAR (analog[0].N2, w0 * w0, 1e-6 * w0 * w0);
    EXPECT_NEAR (analog[2].D2, w0 * w0, 1e-6 * w0 * w0);
    EXPECT_NEAR (analog[2].D1, 153310.0 * w0, 1e-6 * w0);
    EXPECT_EQ (analog[2].N0, 7.39705e9);

    // unity (0 dB within the table's rounding) at 1 kHz in the normalised variable
    const auto gain = std::abs (analog.responseAt (1000.0 / aweighting::prewarpHz));
    EXPECT_NEAR (20.0 * std::log10 (gain), 0.0, 0.05);
}

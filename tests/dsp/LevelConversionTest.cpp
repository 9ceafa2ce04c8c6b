/*
 * Checks the conversion between decibels and gain in both directions against known pairs of 20
 * log10 (gain).
 */
#include "dsp/LevelConversion.h"
#include "tests/support/TestSupport.h"

TEST (LevelConversion, MatchesTheDecibelDefinitionBothWays)
{
    struct Case { double dB, gain; };
    for (auto c : { Case { 0.0, 1.0 }, Case { -6.020599913279624, 0.5 }, Case { 20.0, 10.0 }, Case { -120.0, 1.0e-6 } })
    {
        EXPECT_TRUE (testsupport::isClose (c.gain, decibelsToGain (c.dB), 1e-14));
        EXPECT_TRUE (testsupport::isClose (c.dB, gainToDecibels (c.gain), 1e-12, 1e-12));
    }
    // The logarithm of zero is minus infinity; isinf accepts either sign.
    EXPECT_TRUE (std::isinf (gainToDecibels (0.0)));
}

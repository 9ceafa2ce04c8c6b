/*
 * Checks the stored noise tables for each pickup type and channel: their length, loudness, peak,
 * mean and whole-number values, and the playback levels that go with them. A second test treats
 * one table as a loop and looks at how neighbouring entries relate, including the pair across the
 * wrap.
 */
#include "engine/playback/SurfaceNoiseTables.h"
#include "dsp/LevelConversion.h"
#include "tests/support/TestSupport.h"

TEST (SurfaceNoiseTables, LengthsAndLevelsOfEachPickup)
{
    struct Expected { PickupType type; int channel; size_t length; double rms; };
    const Expected cases[] = {
        { PickupType::pickupHifi, 0, 7195, 433.0 },  { PickupType::pickupHifi, 1, 7199, 532.0 },
        { PickupType::pickupClub, 0, 7613, 354.0 },  { PickupType::pickupClub, 1, 7751, 708.0 },
        { PickupType::pickupMidfi, 0, 7191, 685.0 }, { PickupType::pickupMidfi, 1, 7117, 1036.0 },
    };

    for (const auto& c : cases)
    {
        const auto& table = SurfaceNoiseTables::get (c.type, c.channel);
        ASSERT_EQ (table.size(), c.length);
        // The tolerance is one percent, so a table listed at 433 may differ by 4.33.
        EXPECT_NEAR (testsupport::rms (table), c.rms, 0.01 * c.rms);
        EXPECT_LT (testsupport::peak (table), 8.0 * c.rms);

        double sum = 0.0;
        for (auto v : table)
        {
            ASSERT_EQ (v, std::round (v)); // whole 16-bit sample units
            sum += v;
        }
        // The mean must stay below one percent of the RMS, as a larger offset would add a constant
        // shift to the noise.
        EXPECT_LT (std::abs (sum / (double) table.size()), 0.01 * c.rms);
    }

    EXPECT_EQ (SurfaceNoiseTables::maxLength(), 7751u);
    EXPECT_NEAR (SurfaceNoiseTables::levelFor (PickupType::pickupHifi), decibelsToGain (-25.0), 1.0e-15);
    EXPECT_NEAR (SurfaceNoiseTables::levelFor (PickupType::pickupMidfi), decibelsToGain (-30.0), 1.0e-15);
}

TEST (SurfaceNoiseTables, NoiseIsBandLimitedAndLoopsWithoutAStep)
{
    const auto& table = SurfaceNoiseTables::get (PickupType::pickupClub, 1);
    const size_t n = table.size();

    // Neighbouring entries are correlated (low-passed), and the wrap is no larger a step than usual ones.
    double lagOne = 0.0, power = 0.0, stepPower = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        // The modulo pairs the last entry with the first, so the loop point counts as one of the
        // steps.
        const double next = table[(i + 1) % n];
        lagOne += table[i] * next;
        power += table[i] * table[i];
        stepPower += (next - table[i]) * (next - table[i]);
    }
    // Independent neighbours would give a ratio near 0.
    EXPECT_GT (lagOne / power, 0.3);
    EXPECT_LT (std::abs (table.front() - table.back()), 5.0 * std::sqrt (stepPower / (double) n));
}

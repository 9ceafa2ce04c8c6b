#include "engine/groove/SlotCursor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

// The cursor must give indexOf's slot for every sample, whether the samples run on, jump back and forth or
// the slot length changes; slot lengths of the sample rates in use, short and long ones, and values that
// leave the 32-bit range or are not lengths at all.
TEST (SlotCursor, GivesTheDividedSlotForRunsJumpsAndEverySlotLength)
{
    const double lengths[] = { 44100.0 / 195.0, 48000.0 / 195.0, 96000.0 / 195.0, 192000.0 / 195.0, 0.3, 1.0, 2.5,
                               1.0 / 3.0, 1.0e7, 1.0e-9, 0.0, -226.0, std::numeric_limits<double>::quiet_NaN() };
    std::mt19937_64 rng (5);
    SlotCursor cursor;

    for (const auto S : lengths)
    {
        for (const std::int64_t start : { (std::int64_t) 0, (std::int64_t) -1000, (std::int64_t) 123456789,
                                          (std::int64_t) 1 << 40, std::numeric_limits<std::int64_t>::max() - 3000 })
        {
            for (std::int64_t s = start; s < start + 2000; ++s)
                ASSERT_EQ (cursor.at (s, S), SlotCursor::indexOf (s, S)) << S << " " << s;

            for (std::int64_t s = start + 2000; s > start; s -= 7)
                ASSERT_EQ (cursor.at (s, S), SlotCursor::indexOf (s, S)) << S << " " << s;
        }

        for (int k = 0; k < 2000; ++k)
        {
            const auto s = (std::int64_t) (rng() >> 20) - ((std::int64_t) 1 << 43);
            ASSERT_EQ (cursor.at (s, S), SlotCursor::indexOf (s, S)) << S << " " << s;
        }
    }

    // A slot's first and last samples, right at the rounding of the division.
    const auto S = 44100.0 / 195.0;
    for (std::int32_t slot = 0; slot < 5000; ++slot)
    {
        const auto edge = (std::int64_t) std::ceil (slot * S);
        for (std::int64_t s = edge - 2; s <= edge + 2; ++s)
            ASSERT_EQ (cursor.at (s, S), SlotCursor::indexOf (s, S)) << s;
    }
}

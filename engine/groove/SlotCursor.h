#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

/** The coarse-model slot of a side sample, floor (sample / samplesPerSlot) clamped to 32 bits, for runs of
    nearby samples: the range of samples in the last slot found is kept, so the division and the floor run
    once per slot instead of once per sample. Gives exactly indexOf's result for any sample, in any order.
    No allocation; audio thread.
*/
struct SlotCursor
{
    static std::int32_t indexOf (std::int64_t sample, double samplesPerSlot) noexcept
    {
        const auto slot = std::floor ((double) sample / samplesPerSlot);
        constexpr double low = (double) std::numeric_limits<std::int32_t>::min();
        constexpr double high = (double) std::numeric_limits<std::int32_t>::max();
        return (std::int32_t) std::clamp (slot, low, high);
    }

    std::int32_t at (std::int64_t sample, double S) noexcept
    {
        return sample >= first && sample < end && S == samplesPerSlot ? slot : locate (sample, S);
    }

    std::int32_t locate (std::int64_t sample, double S) noexcept;

    double samplesPerSlot = 0.0;
    std::int64_t first = 0, end = 0; // every sample in [first, end) lies in slot
    std::int32_t slot = 0;
};

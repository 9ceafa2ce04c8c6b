#include "engine/groove/SlotCursor.h"

#include <cmath>
#include <limits>

std::int32_t SlotCursor::locate (std::int64_t sample, double S) noexcept
{
    samplesPerSlot = S;
    slot = indexOf (sample, S);
    first = sample;
    end = sample + 1;

    if (! (S > 0.0) || slot == std::numeric_limits<std::int32_t>::min() || slot == std::numeric_limits<std::int32_t>::max())
        return slot;

    // The slot never falls as the sample rises, so a sample shown to lie in the slot on either side of this
    // one makes every sample between lie in it too. The slot's ends lie within a sample of slot x S and
    // (slot + 1) x S; a few checked steps reach them (a shorter range is only slower, never wrong).
    constexpr int maxSteps = 4;
    constexpr double reach = 1.0e12;
    const auto lowEstimate = std::ceil ((double) slot * S);

    if (lowEstimate <= (double) sample && lowEstimate > (double) sample - reach)
    {
        auto f = (std::int64_t) lowEstimate;

        for (int step = 0; step < maxSteps && f < sample && indexOf (f, S) != slot; ++step)
            ++f;

        if (indexOf (f, S) == slot)
        {
            for (int step = 0; step < maxSteps && indexOf (f - 1, S) == slot; ++step)
                --f;

            first = f;
        }
    }

    const auto highEstimate = std::ceil ((double) slot * S + S);

    if (highEstimate > (double) sample && highEstimate < (double) sample + reach)
    {
        auto e = (std::int64_t) highEstimate;

        for (int step = 0; step < maxSteps && e > sample + 1 && indexOf (e - 1, S) != slot; ++step)
            --e;

        if (indexOf (e - 1, S) == slot)
        {
            for (int step = 0; step < maxSteps && indexOf (e, S) == slot; ++step)
                ++e;

            end = e;
        }
    }

    return slot;
}

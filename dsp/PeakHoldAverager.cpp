/*
 * Sizes the hold and its averaging window from the rate, resizing only on a change, and restarts
 * both on reset.
 */
#include "dsp/PeakHoldAverager.h"

#include <cmath>

void PeakHoldAverager::setHoldTime (double rate)
{
    holdLength = (std::int32_t) std::ceil (0.15 * rate);

    if ((std::uint32_t) holdLength != window.getLength())
        window.setLength ((std::uint32_t) holdLength, {});
}

void PeakHoldAverager::reset() noexcept
{
    window.clear();
    held = {};
    holdCounter = 0;
}

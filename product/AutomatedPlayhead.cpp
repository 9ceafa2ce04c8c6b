#include "product/AutomatedPlayhead.h"

void AutomatedPlayhead::setNormalisedPosition (double normalised, double sampleRate, std::uint32_t nowMs) noexcept
{
    const auto samples = (std::int64_t) std::floor (normalised * rangeSeconds * sampleRate + 0.5);
    if (samples != position)
    {
        position = samples;
        positionTimeMs = nowMs;
    }
}

AutomatedPlayhead::Reading AutomatedPlayhead::read (std::uint32_t nowMs, double sampleRate) const noexcept
{
    Reading r;
    // Unsigned difference: correct across the millisecond counter's wrap.
    r.playing = (std::uint32_t) (nowMs - positionTimeMs) <= movingWindowMs && ! unchanged;
    r.timeInSamples = position;

    if (r.playing)
    {
        const auto tolerance = (std::int64_t) std::floor (0.1 * sampleRate + 0.5);
        const auto distance = predicted > position ? predicted - position : position - predicted;
        if (distance < tolerance)
            r.timeInSamples = predicted;
    }

    r.timeInSeconds = sampleRate > 0.0 ? (double) r.timeInSamples / sampleRate : 0.0;
    return r;
}

#pragma once

#include "dsp/AlignedStorage.h"

#include <algorithm>
#include <cstdint>
#include <new>

/** A whole-sample delay whose length can change on the audio thread without allocating and without a
    click: the ring is sized once for the largest delay, always holds the real history, and a new length
    is reached by a linear crossfade from the old read tap to the new one.

    The engine uses it for the delays that follow the pickup type (the playback look-ahead of the bypass
    path and the gain-compensation values): a pickup change on the audio thread only moves a tap.
    Element is double or StereoFrame. prepare allocates (prepare time); everything else is allocation-free
    and belongs to the owner's thread (the audio thread once processing runs). reset does not write the
    ring (seconds of samples at the longest delays): taps older than what was written since read the
    reset value.
*/
template <typename Element>
class FadingDelayLine
{
public:
    FadingDelayLine() = default;
    ~FadingDelayLine() { AlignedStorage::release (ring); }
    FadingDelayLine (const FadingDelayLine&) = delete;
    FadingDelayLine& operator= (const FadingDelayLine&) = delete;

    /** Room for delays of 0 to maxDelay samples and the crossfade length in samples (0 = jump). The ring
        reads as zeros (taps not yet written read the reset value) and the delay becomes 0. Allocates. */
    void prepare (std::uint32_t maxDelay, std::uint32_t crossfadeLength)
    {
        // Zeroed by the system as it is handed out: seconds of samples at the longest delays are not written.
        AlignedStorage::release (ring);
        ring = nullptr;
        size = 0;
        ring = AlignedStorage::allocateArray<Element> ((std::size_t) maxDelay + 1);
        if (ring == nullptr)
            throw std::bad_alloc();
        size = maxDelay + 1;
        resetValue = Element {};
        written = 0;
        writePosition = 0;
        fadeLength = crossfadeLength;
        currentDelay = targetDelay = 0;
        fadePosition = 0;
    }

    /** New delay in samples, clamped to the prepared maximum, reached by the crossfade. A change while a
        crossfade runs completes that one first (the old tap becomes the previous target). */
    void setDelay (std::uint32_t samples) noexcept
    {
        samples = std::min (samples, getMaxDelay());

        if (samples == targetDelay)
            return;

        currentDelay = targetDelay;
        targetDelay = samples;
        fadePosition = 0;

        if (fadeLength == 0)
            currentDelay = targetDelay;
    }

    /** New delay without a crossfade (prepare, reset). */
    void setDelayImmediately (std::uint32_t samples) noexcept
    {
        currentDelay = targetDelay = std::min (samples, getMaxDelay());
        fadePosition = 0;
    }

    /** Every stored sample becomes value; a running crossfade ends at its target. */
    void reset (Element value = Element {}) noexcept
    {
        resetValue = value;
        written = 0;
        writePosition = 0;
        currentDelay = targetDelay;
        fadePosition = 0;
    }

    /** Delays count samples from in into out (in place allowed). */
    void process (const Element* in, Element* out, int count) noexcept
    {
        if (size == 0)
        {
            std::copy (in, in + count, out);
            return;
        }

        for (int i = 0; i < count; ++i)
        {
            ring[writePosition] = in[i];
            written = std::min (written + 1, size);

            if (currentDelay == targetDelay)
            {
                out[i] = at (currentDelay);
            }
            else
            {
                const double g = (double) fadePosition / (double) fadeLength;
                out[i] = at (targetDelay) * g + at (currentDelay) * (1.0 - g);

                if (++fadePosition >= fadeLength)
                {
                    currentDelay = targetDelay;
                    fadePosition = 0;
                }
            }

            if (++writePosition == size)
                writePosition = 0;
        }
    }

    /** The delay being faded to (or held), in samples. */
    std::uint32_t getDelay() const noexcept { return targetDelay; }
    std::uint32_t getMaxDelay() const noexcept { return size == 0 ? 0u : size - 1; }
    bool isFading() const noexcept { return currentDelay != targetDelay; }

private:
    /** The sample delay samples before the one just written (the reset value if none was written since). */
    Element at (std::uint32_t delay) const noexcept
    {
        if (delay >= written)
            return resetValue;

        return ring[writePosition >= delay ? writePosition - delay : writePosition + size - delay];
    }

    Element* ring = nullptr;
    std::uint32_t size = 0;
    Element resetValue {};
    std::uint32_t written = 0; // samples written since the reset, at most the ring's size
    std::uint32_t writePosition = 0;
    std::uint32_t currentDelay = 0, targetDelay = 0;
    std::uint32_t fadeLength = 0, fadePosition = 0;
};

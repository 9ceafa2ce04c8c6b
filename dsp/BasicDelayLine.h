#pragma once

#include "dsp/AlignedStorage.h"
#include "dsp/Lane.h"
#include "dsp/StereoBlock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

/** Whole-sample delay that keeps dry paths aligned with processed ones, over a ring of Element:
    `DelayLine` (double) for one channel, `StereoDelayLine` (StereoFrame) for stereo frames.

    Starts empty (length 0, pass-through). Between calls the ring holds the last `length` inputs, the
    oldest at `position`. setDelay allocates (prepare step, never on the audio thread); process is
    allocation-free and may run in place. Not thread-safe: one owner.
*/
template <typename Element>
class BasicDelayLine
{
public:
    BasicDelayLine() noexcept = default;
    ~BasicDelayLine() { AlignedStorage::release (ring); }

    BasicDelayLine (const BasicDelayLine&) = delete;
    BasicDelayLine& operator= (const BasicDelayLine&) = delete;

    BasicDelayLine (BasicDelayLine&& other) noexcept
        : ring (std::exchange (other.ring, nullptr)),
          length (std::exchange (other.length, 0u)),
          position (std::exchange (other.position, 0u))
    {
    }

    BasicDelayLine& operator= (BasicDelayLine&& other) noexcept
    {
        if (this != &other)
        {
            AlignedStorage::release (ring);
            ring = std::exchange (other.ring, nullptr);
            length = std::exchange (other.length, 0u);
            position = std::exchange (other.position, 0u);
        }
        return *this;
    }

    /** ceil (seconds x sampleRate) samples; 0 for negative or non-finite products. */
    static std::uint32_t lengthFor (double seconds, double sampleRate) noexcept
    {
        const auto product = seconds * sampleRate;
        return (std::isfinite (product) && product > 0.0) ? (std::uint32_t) std::ceil (product) : 0u;
    }

    /** Sets the delay to ceil (seconds x sampleRate) + extra samples (frames); pass seconds = 0 and
        rate = 0 to give the delay in samples. An unchanged length keeps everything (fill is ignored).
        Otherwise the newest history is kept at the top of the new ring, the rest filled with `fill`, so a
        running signal continues without a jump. Negative or non-finite products count as 0.
        Allocates: prepare step only. */
    void setDelay (double seconds, double sampleRate, std::uint32_t extra, Element fill)
    {
        const auto newLength = lengthFor (seconds, sampleRate) + extra;

        if (newLength == length)
            return;

        Element* newRing = nullptr;

        if (newLength > 0)
        {
            newRing = AlignedStorage::allocateArray<Element> (AlignedStorage::padToMultipleOf8 (newLength));

            if (newRing == nullptr)
            {
                // Out of memory: stay a consistent pass-through rather than keep a ring of the wrong size.
                AlignedStorage::release (ring);
                ring = nullptr;
                length = position = 0;
                return;
            }

            copyNewestInto (ring, length, position, newRing, newLength, fill, true);
        }

        AlignedStorage::release (ring);
        ring = newRing;
        length = newLength;
        position = 0;
    }

    /** Takes over other's newest history, as many inputs as this delay holds (the rest `fill`), keeping this
        length: a delay line of a new length made beforehand continues the signal of the one it replaces.
        No allocation. */
    void copyHistoryFrom (const BasicDelayLine& other, Element fill = Element {}) noexcept
    {
        if (length > 0)
            copyNewestInto (other.ring, other.length, other.position, ring, length, fill, false);
        position = 0;
    }

    /** Sets every slot of the ring to `value` (signal state only; the length stays). */
    void reset (Element value = Element {}) noexcept
    {
        for (std::uint32_t i = 0; i < length; ++i)
            ring[i] = value;
        position = 0;
    }

    /** Delays `count` elements from in into out; in == out is allowed. Audio thread. */
    void process (const Element* in, Element* out, int count) noexcept
    {
        if (count <= 0)
            return;

        if (length == 0)
        {
            if (in != out)
                std::memmove (out, in, sizeof (Element) * (std::size_t) count);
            return;
        }

        auto remaining = (std::uint32_t) count;

        // The common case: the block does not reach the ring's end, so two copies do it (in place needs
        // the swap loop because out and in are the same memory).
        if (in != out && position + remaining < length)
        {
            std::memcpy (out, ring + position, sizeof (Element) * remaining);
            std::memcpy (ring + position, in, sizeof (Element) * remaining);
            position += remaining;
            return;
        }

        while (remaining > 0)
        {
            const auto run = std::min (remaining, length - position);
            auto* r = ring + position;
            std::uint32_t i = 0;

            for (; i + 4 <= run; i += 4)
            {
                const Element x0 = in[i], x1 = in[i + 1], x2 = in[i + 2], x3 = in[i + 3];
                out[i] = r[i];
                out[i + 1] = r[i + 1];
                out[i + 2] = r[i + 2];
                out[i + 3] = r[i + 3];
                r[i] = x0;
                r[i + 1] = x1;
                r[i + 2] = x2;
                r[i + 3] = x3;
            }

            for (; i < run; ++i)
            {
                const Element x = in[i];
                out[i] = r[i];
                r[i] = x;
            }

            in += run;
            out += run;
            remaining -= run;
            position += run;

            if (position == length)
                position = 0;
        }
    }

    /** Delays a stereo block's valid frames in place. Audio thread. */
    template <typename E = Element, std::enable_if_t<isStereoLane<E>, int> = 0>
    void process (StereoBlock& block) noexcept { process (block.frames, block.frames, block.count); }

    /** process for one input, inline for per-sample loops: returns the delayed value and stores x. */
    Element processSample (Element x) noexcept
    {
        if (length == 0)
            return x;

        const Element y = ring[position];
        ring[position] = x;

        if (++position == length)
            position = 0;

        return y;
    }

    /** Delay in samples (frames); 0 means pass-through. */
    std::uint32_t getLength() const noexcept { return length; }

    /** Slot read (and then overwritten) by the next input. */
    std::uint32_t getPosition() const noexcept { return position; }

    /** The value that process hands out `ahead` inputs from now (0: the next one; ahead < length), for
        owners that write contents set earlier just before they are read. */
    Element& upcoming (std::uint32_t ahead) noexcept
    {
        auto index = position + ahead;
        if (index >= length)
            index -= length;
        return ring[index];
    }

private:
    // The newest inputs of a ring (oldest at `from`) to the top of another, oldest first; the rest `fill`,
    // unless the target is new (zeroed by the system) and the fill 0. At most two contiguous runs: a new
    // engine's delays take over the running ones between two blocks, megabytes at the longest look-aheads.
    static void copyNewestInto (const Element* source, std::uint32_t sourceLength, std::uint32_t from,
                                Element* target, std::uint32_t targetLength, Element fill, bool targetIsNew) noexcept
    {
        const auto count = source != nullptr ? std::min (sourceLength, targetLength) : 0u;
        auto* const top = target + (targetLength - count);

        if (count > 0)
        {
            // The newest `count` inputs start `count` before the oldest's place, going round.
            const auto start = (std::uint32_t) (((std::uint64_t) from + sourceLength - count) % sourceLength);
            const auto firstRun = std::min (count, sourceLength - start);
            std::copy (source + start, source + start + firstRun, top);
            std::copy (source, source + (count - firstRun), top + firstRun);
        }

        if (! targetIsNew || ! isZero (fill))
            std::fill (target, top, fill);
    }

    static bool isZero (Element x) noexcept
    {
        if constexpr (isStereoLane<Element>)
            return x.left == 0.0 && x.right == 0.0;
        else
            return x == 0.0;
    }

    Element* ring = nullptr;
    std::uint32_t length = 0;
    std::uint32_t position = 0;
};

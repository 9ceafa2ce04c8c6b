#pragma once

#include "dsp/StereoFrame.h"

#include <cstdint>

/** The double-length history window shared by the FIR filters and resamplers.

    For a window of n frames the storage holds 32 spare frames, then [0, 2n) and a few padding frames. The
    newest frame is at view()[index], older ones follow upward, so every dot product reads one contiguous run.
    New frames are written below the index (up to 32 at once into the spare frames); when the index would run
    below 0, the newest n frames are copied up to [n, 2n) and the index becomes n: one copy every n frames
    instead of a wrap per sample. Allocation happens only in setLength (prepare time); the rest is for the
    audio thread.
*/
class StereoHistory
{
public:
    /** The largest block written below the index in one go. */
    static constexpr std::uint32_t spareFrames = 32;

    StereoHistory() = default;
    ~StereoHistory();

    StereoHistory (const StereoHistory&) = delete;
    StereoHistory& operator= (const StereoHistory&) = delete;
    StereoHistory (StereoHistory&& other) noexcept;
    StereoHistory& operator= (StereoHistory&& other) noexcept;

    /** A zeroed window of n frames with index = n (n = 0 frees it). Allocates. */
    void setLength (std::uint32_t n);

    /** Zeroes the stored frames; length and index stay. */
    void clear() noexcept;

    std::uint32_t getLength() const noexcept { return length; }
    std::uint32_t getIndex() const noexcept { return index; }

    /** The window: view()[index] is the newest frame. Valid from -spareFrames to 2n + padding. */
    StereoFrame* view() noexcept { return window; }
    const StereoFrame* view() const noexcept { return window; }

    /** Writes frames (1 to 32) reversed below the index: view()[index - 1 - i] = in[i]. The caller reads
        the new frames at those positions, then calls advance (frames). */
    void writeBlock (const StereoFrame* in, std::uint32_t frames) noexcept
    {
        for (std::uint32_t i = 0; i < frames; ++i)
            window[(std::int64_t) index - 1 - i] = in[i];
    }

    /** Moves the index down past a block written by writeBlock, copying the window up when needed. */
    void advance (std::uint32_t frames) noexcept;

    /** One frame: makes room when the index is 0, then index -= 1 and view()[index] = frame. */
    void pushFrame (const StereoFrame& frame) noexcept
    {
        if (length == 0)
            return;

        if (index == 0)
            copyUp (0);

        --index;
        window[index] = frame;
    }

private:
    void copyUp (std::int64_t from) noexcept;

    StereoFrame* storage = nullptr;
    StereoFrame* window = nullptr;
    std::uint32_t length = 0;
    std::uint32_t index = 0;
};

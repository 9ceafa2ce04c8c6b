#pragma once

#include "dsp/AudioMemory.h"
#include "dsp/StereoBlock.h"

#include <cstdint>

/** Whole-frame stereo delay whose length changes between blocks at no cost, up to a capacity set beforehand.

    The ring keeps the last `capacity` inputs whatever the length is, so a new length reads elsewhere in it and
    copies nothing. It sounds as a delay line resized with its newest history kept: a longer delay first gives
    silence for the frames it adds, then goes on from where it was; a shorter one leaves out the oldest frames
    it held. A delay of one revolution at the slowest disc speed is megabytes at the highest rates, which a copy
    would have the audio thread write through between two blocks.

    setCapacity allocates (prepare step, never on the audio thread); everything else allocates nothing. Starts
    with no capacity: a pass-through. Not thread-safe: one owner.
*/
class StereoCappedDelayLine
{
public:
    /** Room for delays of up to `frames` frames, emptied: silence until the length's inputs have gone in. The
        length is kept within it. False (and no capacity) when the system has no memory for it. Allocates. */
    bool setCapacity (std::uint32_t frames);
    std::uint32_t getCapacity() const noexcept { return capacity; }

    /** The delay in frames (0: pass-through), at most the capacity (more is taken as the capacity). Between
        blocks; no allocation, no copy. */
    void setLength (std::uint32_t frames) noexcept;
    std::uint32_t getLength() const noexcept { return length; }

    /** Empties the delay: silence until the length's inputs have gone in. Writes nothing. */
    void reset() noexcept { silentBefore = written; }

    /** Delays `count` frames from in into out; in == out is allowed. Audio thread. */
    void process (const StereoFrame* in, StereoFrame* out, int count) noexcept;
    /** Delays a block's valid frames in place. Audio thread. */
    void process (StereoBlock& block) noexcept { process (block.frames, block.frames, block.count); }

private:
    AudioMemory::Array<StereoFrame> ring;
    std::uint32_t capacity = 0, length = 0;
    std::uint32_t writeIndex = 0;    // where the next input goes
    std::int64_t written = 0;        // inputs so far
    std::int64_t silentBefore = 0;   // inputs numbered below this read as silence (reset, or a longer delay)
};

#pragma once

#include "dsp/StereoFrame.h"

/** The unit of stereo audio passed between engine stages: up to 32 frames of doubles and a count.

    There is room for 33 frames; stages never put more than maxFrames in. Blocks are owned by the stage
    that declares them and passed by reference; nothing here allocates. All operations work in place over
    the first `count` frames, both channels. Audio thread (or any thread that owns the block).
*/
struct StereoBlock
{
    static constexpr int maxFrames = 32;
    static constexpr int capacity = 33;

    alignas (16) StereoFrame frames[capacity] {};
    int count = 0; ///< number of valid frames, 0 to maxFrames

    /** Interleaved view: L0 R0 L1 R1 ..., 2 x capacity doubles. */
    double* data() noexcept { return &frames[0].left; }
    const double* data() const noexcept { return &frames[0].left; }

    /** this += other (over this block's count). */
    void add (const StereoBlock& other) noexcept;

    /** this -= other (over this block's count). */
    void subtract (const StereoBlock& other) noexcept;

    /** this *= gain (linear). */
    void multiply (double gain) noexcept;

    /** out = this - other; out's count becomes this block's count. */
    void difference (const StereoBlock& other, StereoBlock& out) const noexcept;

    /** Mid/side gains (linear). Unequal gains scale mid = (L+R)/2 and side = (L-R)/2 separately; equal gains
        other than 1 scale both channels; (1, 1) leaves the block alone. A NaN gain is never taken as 1. */
    void applyMidSideGain (double midGain, double sideGain) noexcept;

    /** Sets the first `count` frames to zero. */
    void clear() noexcept;

    /** Copies other's count and valid frames. */
    void copyFrom (const StereoBlock& other) noexcept;
};

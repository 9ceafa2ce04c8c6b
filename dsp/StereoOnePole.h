#pragma once

#include "dsp/OnePole.h"
#include "dsp/StereoBlock.h"
#include "dsp/StereoFrame.h"

/** Stereo first-order section: one coefficient set (b0, b1, A1 stored negated), states per channel,
    computed as two-lane values. A new section passes through. Allocation-free (audio thread). */
struct StereoOnePole
{
    double b0 = 1.0, b1 = 0.0, A1 = 0.0;
    StereoFrame x1, y1;

    StereoFrame processFrame (StereoFrame x) noexcept
    {
        const auto y = x * b0 + x1 * b1 + y1 * A1;
        x1 = x;
        y1 = y;
        return y;
    }

    /** n frames from in to out (in == out allowed). */
    void processBlock (const StereoFrame* in, StereoFrame* out, int n) noexcept;

    /** A block's valid frames in place. */
    void processStereoBlock (StereoBlock& block) noexcept { processBlock (block.frames, block.frames, block.count); }

    /** Peak follower in place, per channel (see OnePole::peakFollowBlock). */
    void peakFollowBlock (StereoBlock& block) noexcept;

    void reset() noexcept { x1 = y1 = {}; }

    /** Takes b0, b1, A1 of a mono design; the state stays. */
    void copyCoefficients (const OnePole& design) noexcept
    {
        b0 = design.b0;
        b1 = design.b1;
        A1 = design.A1;
    }
};

#pragma once

#include "dsp/Lane.h"
#include "dsp/MonoBlock.h"
#include "dsp/StereoBlock.h"

/** First-order section over a lane type (see Lane.h): y = b0 x + b1 x1 + A1 y1, the feedback stored
    negated (A1 = -a1). `OnePole` for one channel, `StereoOnePole` for two with one coefficient set and a
    state per channel. A new section passes the signal through with cleared state. Processing is
    allocation-free (audio thread). */
template <typename Lane>
struct BasicOnePole
{
    double b0 = 1.0, b1 = 0.0, A1 = 0.0;
    Lane x1 {}, y1 {};

    /** A coefficient triple held outside a section (shared by several states). */
    struct Coefficients
    {
        double b0 = 1.0, b1 = 0.0, A1 = 0.0;
    };

    Lane processSample (Lane x) noexcept
    {
        const auto y = x * b0 + x1 * b1 + y1 * A1;
        x1 = x;
        y1 = y;
        return y;
    }

    Lane processFrame (Lane x) noexcept { return processSample (x); }

    /** One sample with coefficients held elsewhere; the state is this section's. */
    Lane processSampleWith (Lane x, const Coefficients& c) noexcept
    {
        const auto y = x * c.b0 + x1 * c.b1 + y1 * c.A1;
        x1 = x;
        y1 = y;
        return y;
    }

    /** n samples (or frames) from in to out (in == out allowed). */
    void processBlock (const Lane* in, Lane* out, int n) noexcept;

    /** A block's valid samples in place. */
    template <typename L = Lane, std::enable_if_t<! isStereoLane<L>, int> = 0>
    void processMonoBlock (MonoBlock& block) noexcept { processBlock (block.samples, block.samples, block.count); }

    /** A block's valid frames in place. */
    template <typename L = Lane, std::enable_if_t<isStereoLane<L>, int> = 0>
    void processStereoBlock (StereoBlock& block) noexcept { processBlock (block.frames, block.frames, block.count); }

    /** Peak follower in place, per lane: a rise is followed at once, a fall decays through the one-pole. */
    void peakFollowBlock (std::conditional_t<isStereoLane<Lane>, StereoBlock, MonoBlock>& block) noexcept;

    void reset() noexcept { x1 = y1 = Lane {}; }

    Coefficients getCoefficients() const noexcept { return { b0, b1, A1 }; }

    /** Copies b0, b1, A1 of another section (of either lane type); the state stays. */
    template <typename OtherLane>
    void copyCoefficients (const BasicOnePole<OtherLane>& other) noexcept
    {
        b0 = other.b0;
        b1 = other.b1;
        A1 = other.A1;
    }
};

// The out-of-line members are compiled once, in OnePole.cpp.
extern template struct BasicOnePole<double>;
extern template struct BasicOnePole<StereoFrame>;

/** One channel. */
using OnePole = BasicOnePole<double>;

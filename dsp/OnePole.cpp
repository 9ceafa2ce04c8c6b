/*
 * Runs the first-order section over whole blocks, either as a plain filter or as a peak follower,
 * carrying x1 and y1 from one block to the next.
 */
#include "dsp/OnePole.h"

namespace
{
    double* laneData (MonoBlock& block) noexcept { return block.samples; }
    StereoFrame* laneData (StereoBlock& block) noexcept { return block.frames; }
}

template <typename Lane>
void BasicOnePole<Lane>::processBlock (const Lane* in, Lane* out, int n) noexcept
{
    auto sx1 = x1, sy1 = y1;

    for (int i = 0; i < n; ++i)
    {
        // The input is read before out[i] is written, which is what lets in and out be the same
        // buffer.
        const auto x = in[i];
        const auto y = x * b0 + sx1 * b1 + sy1 * A1;
        sx1 = x;
        sy1 = y;
        out[i] = y;
    }

    x1 = sx1;
    y1 = sy1;
}

template <typename Lane>
void BasicOnePole<Lane>::peakFollowBlock (std::conditional_t<isStereoLane<Lane>, StereoBlock, MonoBlock>& block) noexcept
{
    auto* const samples = laneData (block);

    for (int i = 0; i < block.count; ++i)
    {
        const auto x = samples[i];
        // With b0 = 0.1, b1 = 0, A1 = 0.9 and y1 = 1, an input of 0.2 decays to 0.92, while an
        // input of 1.5 is output as it is.
        const auto y = pickWhereGreater (x, y1, x * b0 + x1 * b1 + y1 * A1);
        x1 = x;
        y1 = y;
        samples[i] = y;
    }
}

template struct BasicOnePole<double>;
template struct BasicOnePole<StereoFrame>;

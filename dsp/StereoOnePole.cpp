/*
 * Runs the one-pole recursion over blocks, keeping x1 and y1 between calls so that consecutive
 * blocks continue one signal.
 */
#include "dsp/StereoOnePole.h"

void StereoOnePole::processBlock (const StereoFrame* in, StereoFrame* out, int n) noexcept
{
    auto sx1 = x1, sy1 = y1;

    for (int i = 0; i < n; ++i)
    {
        const auto x = in[i];
        const auto y = x * b0 + sx1 * b1 + sy1 * A1;
        sx1 = x;
        sy1 = y;
        out[i] = y;
    }

    x1 = sx1;
    y1 = sy1;
}

void StereoOnePole::peakFollowBlock (StereoBlock& block) noexcept
{
    for (int i = 0; i < block.count; ++i)
    {
        const auto x = block.frames[i];
        const auto decayed = x * b0 + x1 * b1 + y1 * A1;
        // Each channel chooses alone: left can jump to a new peak while right still decays.
        const StereoFrame y { x.left > y1.left ? x.left : decayed.left,
                              x.right > y1.right ? x.right : decayed.right };
        x1 = x;
        y1 = y;
        block.frames[i] = y;
    }
}

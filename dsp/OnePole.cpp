#include "dsp/OnePole.h"

void OnePole::processBlock (const double* in, double* out, int n) noexcept
{
    auto sx1 = x1, sy1 = y1;

    for (int i = 0; i < n; ++i)
    {
        const auto x = in[i];
        const auto y = b0 * x + b1 * sx1 + A1 * sy1;
        sx1 = x;
        sy1 = y;
        out[i] = y;
    }

    x1 = sx1;
    y1 = sy1;
}

void OnePole::peakFollowBlock (MonoBlock& block) noexcept
{
    for (int i = 0; i < block.count; ++i)
    {
        const auto x = block.samples[i];
        const auto y = x > y1 ? x : b0 * x + b1 * x1 + A1 * y1;
        x1 = x;
        y1 = y;
        block.samples[i] = y;
    }
}

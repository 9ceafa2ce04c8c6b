/*
 * Turns floats into left-aligned integer codes, one sample at a time: measure the peak, scale,
 * dither if asked, round, clip, shift. The generator state, peak and clip count carry over between
 * calls, so with dither on, the order in which blocks and channels are passed changes the output.
 */
#include "tools/render/OutputQuantiser.h"

#include <algorithm>
#include <cmath>

OutputQuantiser::OutputQuantiser (int bitsPerSample, bool shouldDither, std::uint64_t seed) noexcept
    : scale (std::ldexp (1.0, bitsPerSample - 1)),
      lowest (-(std::int64_t { 1 } << (bitsPerSample - 1))),
      highest ((std::int64_t { 1 } << (bitsPerSample - 1)) - 1),
      shift (32 - bitsPerSample),
      dither (shouldDither),
      state (seed)
{
    jassert (bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32);
}

double OutputQuantiser::nextUniform() noexcept
{
    // SplitMix64: every seed, 0 included, starts a full-period sequence.
    state += 0x9e3779b97f4a7c15ull;
    auto z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    // Keeps the top 53 bits, as many as a double holds exactly, giving a value from 0 up to but
    // not including 1.
    return (double) (z >> 11) * 0x1.0p-53;
}

void OutputQuantiser::process (const float* in, int* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // NaN and infinities become silence, which keeps them out of the peak and the integer
        // conversion.
        const double x = std::isfinite (in[i]) ? (double) in[i] : 0.0;
        peak = std::max (peak, std::abs (x));

        double v = x * scale;
        if (dither)
            v += nextUniform() - nextUniform();

        auto code = (std::int64_t) std::floor (v + 0.5);
        // At 16 bits an undithered 1.0 gives 32768, one above highest, so it becomes 32767 and
        // counts as clipped.
        if (code < lowest || code > highest)
        {
            code = std::clamp (code, lowest, highest);
            ++clipped;
        }

        // Multiplies because code may be negative: at 16 bits, -1 becomes -65536.
        out[i] = (int) (code * (std::int64_t { 1 } << shift));
    }
}

/*
 * Draws 32 bits at a time from one 48-bit state shared by vary and nextUniform, so the order of
 * calls decides each value.
 */
#include "dsp/ToleranceRandom.h"

namespace
{
    constexpr std::uint64_t mask48 = (std::uint64_t (1) << 48) - 1;
}

ToleranceRandom::ToleranceRandom (std::uint64_t seed, double tol) noexcept
    : state (seed & mask48), tolerance (tol)
{
}

std::uint32_t ToleranceRandom::nextBits() noexcept
{
    state = (state * 25214903917ull + 11ull) & mask48;
    return (std::uint32_t) (state >> 16);
}

double ToleranceRandom::vary (double value) noexcept
{
    auto u = 2.0 * (double) nextBits() / 4294967296.0 - 1.0;
    u *= 0.9;
    // u = 0.5 becomes 0.45, then 0.55; u = 0 becomes -0.1.
    u = u > 0.0 ? u + 0.1 : u - 0.1;
    return u * value * tolerance + value;
}

double ToleranceRandom::nextUniform() noexcept
{
    return (double) nextBits() / 4294967296.0;
}

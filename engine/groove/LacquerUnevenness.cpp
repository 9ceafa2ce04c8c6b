/*
 * Turns a seed into four heights spaced a quarter revolution apart, then evaluates a closed cubic
 * through them to shift groove walls; until reseed has run, the curve is flat zero.
 */
#include "engine/groove/LacquerUnevenness.h"

#include <cmath>

void LacquerUnevenness::reseed (std::int32_t seed) noexcept
{
    constexpr std::uint64_t mask = (std::uint64_t (1) << 48) - 1;
    auto x = (std::uint64_t) (std::int64_t) seed; // 2^48 divides 2^64, so wrapping keeps the residue

    for (int k = 0; k < 4; ++k)
    {
        x = (x * 25214903917ull + 11ull) & mask;
        const auto u = (double) (std::uint32_t) (x >> 16) / 4294967296.0;
        y[k] = (u * 2.0 - 1.0) * amplitude;
    }

    mean = (y[0] + y[1] + y[2] + y[3]) * 0.25;

    // Slope per revolution: the two neighbours lie half a revolution apart, hence the factor 2.
    for (int k = 0; k < 4; ++k)
        m[k] = (y[(k + 1) & 3] - y[(k + 3) & 3]) * 2.0;
}

double LacquerUnevenness::offsetAt (double radius, double phase) const noexcept
{
    auto p = std::fmod (phase, 1.0);

    if (p < 0.0)
        p += 1.0;

    // Adding 1 to a tiny negative phase can round to exactly 1.0; the mask then turns quarter 4
    // into 0, and t is 0 as well.
    const auto k = (int) std::floor (p * 4.0) & 3;
    const auto t = std::fmod (p, 0.25);
    const auto n = (k + 1) & 3;

    const auto h = y[k] + m[k] * t
                 + (48.0 * (y[n] - y[k]) - 4.0 * (2.0 * m[k] + m[n])) * t * t
                 + (16.0 * (m[k] + m[n]) + 128.0 * (y[k] - y[n])) * t * t * t;

    return (h - mean) * radius / referenceRadius + mean;
}

void LacquerUnevenness::applyToWalls (double phase, double& wallA, double& wallB, double amount) const noexcept
{
    wallA -= offsetAt (wallA, phase) * amount;
    wallB += offsetAt (wallB, phase) * amount;
}

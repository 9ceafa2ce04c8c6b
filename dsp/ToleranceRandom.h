#pragma once

#include <cstdint>

/** Reproducible generator of component deviations: a 48-bit linear congruential generator
    (multiplier 25214903917, increment 11, the drand48 family) started from a seed, so one seed always
    gives the same tolerances. Caller-owned; any thread; no allocation. */
class ToleranceRandom
{
public:
    /** seed: the start state (only its low 48 bits are used); tolerance: relative, e.g. 0.01 for 1 %. */
    ToleranceRandom (std::uint64_t seed, double tolerance) noexcept;

    /** The value with one random relative deviation: value x (1 + tolerance x u), |u| in [0.1, 1], so a
        deviation is never smaller than a tenth of the tolerance. Advances the state. */
    double vary (double value) noexcept;

    /** A plain draw in [0, 1): bits 16 to 47 of the next state / 2^32. Advances the state. */
    double nextUniform() noexcept;

    std::uint64_t getState() const noexcept { return state; }
    double getTolerance() const noexcept { return tolerance; }

private:
    std::uint32_t nextBits() noexcept;

    std::uint64_t state;
    double tolerance;
};

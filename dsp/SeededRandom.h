#pragma once

#include <cstdint>

/** Random source whose start state comes from a process-wide counter, so every generator in the
    process (across all plug-in instances) draws its own sequence: the first one made gets seed 1, the
    next 2, and so on. Draws use the 31-bit generator x' = (12345 - 1043968403 x) AND 0x7fffffff in
    32-bit wrapping arithmetic. Construction and init may run on any thread (the counter is atomic);
    drawing belongs to the owner (audio thread), no allocation. */
class SeededRandom
{
public:
    /** Takes the next seed with amount 1. */
    SeededRandom() noexcept { init (1.0); }

    /** Stores the amount and takes the next seed from the process-wide counter. */
    void init (double newAmount) noexcept;

    /** Moves the process-wide counter: the next generator made takes base + 1, the one after base + 2.
        For a program that renders once and wants its defects to follow its own seed (the plug-in never
        calls it). Any thread. */
    static void setCounterBase (std::uint32_t base) noexcept;

    /** One step of the 31-bit generator; returns the new state. */
    std::uint32_t next() noexcept
    {
        state = (12345u - 1043968403u * state) & 0x7fffffffu;
        return state;
    }

    /** A draw mapped to [0, 1]. */
    double nextUnipolar() noexcept { return (double) next() / 2147483647.0; }

    /** A draw mapped to [-1, 1]. */
    double nextBipolar() noexcept { return (double) next() / 1073741823.5 - 1.0; }

    double getAmount() const noexcept { return amount; }
    std::uint32_t getSeed() const noexcept { return seed; }
    std::uint32_t getState() const noexcept { return state; }

private:
    double amount = 1.0;
    std::uint32_t seed = 0;
    std::uint32_t state = 0;
};

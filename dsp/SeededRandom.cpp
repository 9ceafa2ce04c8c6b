/*
 * Hands out seeds from one atomic counter shared by the generators of the process.
 */
#include "dsp/SeededRandom.h"

#include <atomic>

namespace
{
    std::atomic<std::uint32_t>& seedCounter() noexcept
    {
        // A function-local static is initialised once, thread-safely, on first use.
        static std::atomic<std::uint32_t> counter { 0 };
        return counter;
    }
}

void SeededRandom::init (double newAmount) noexcept
{
    amount = newAmount;
    // fetch_add returns the value before the step, hence the + 1; concurrent calls still get
    // distinct counts.
    seed = seedCounter().fetch_add (1, std::memory_order_relaxed) + 1;
    state = seed;
}

void SeededRandom::setCounterBase (std::uint32_t base) noexcept
{
    seedCounter().store (base, std::memory_order_relaxed);
}

#pragma once

#include <cstddef>

/** Counts heap allocations made by the current thread while a ScopedAllocationCount lives, through
    replaced global operator new (AllocationCounter.cpp). For checking that audio-thread calls allocate
    nothing. */
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;
    ~ScopedAllocationCount() noexcept;

    std::size_t get() const noexcept;

private:
    std::size_t start;
};

#pragma once

#include <cstddef>

/** Counts heap allocations made by the current thread while a ScopedAllocationCount lives, through
    replaced malloc and friends (AllocationCounter.cpp). For checking that audio-thread calls allocate
    nothing.

    Sanitized builds count nothing: AddressSanitizer and ThreadSanitizer bring their own malloc, and a
    replacement in the test program would take over from theirs before their runtime is up. Tests check
    isAvailable() and skip the count there; the normal build still runs every count. */
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;
    ~ScopedAllocationCount() noexcept;

    std::size_t get() const noexcept;

    /** False in sanitized builds, where get() always returns 0. */
    static constexpr bool isAvailable() noexcept
    {
#if SULCATO_SANITIZED
        return false;
#else
        return true;
#endif
    }

private:
    std::size_t start;
};

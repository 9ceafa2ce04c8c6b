#pragma once

#include <cstddef>

/** Counts heap allocations and frees made by the current thread while a ScopedAllocationCount lives,
    through replaced malloc, free and friends (AllocationCounter.cpp). For checking that audio-thread calls
    neither allocate nor release memory.

    Sanitized builds count nothing: AddressSanitizer and ThreadSanitizer bring their own malloc, and a
    replacement in the test program would take over from theirs before their runtime is up. Tests check
    isAvailable() and skip the count there; the normal build still runs every count. */
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;
    ~ScopedAllocationCount() noexcept;

    /** Allocations plus frees since construction. */
    std::size_t get() const noexcept { return getAllocations() + getFrees(); }

    std::size_t getAllocations() const noexcept;
    /** Frees of memory (a free of a null pointer is none). */
    std::size_t getFrees() const noexcept;

    /** False in sanitized builds, where every count is 0. */
    static constexpr bool isAvailable() noexcept
    {
#if SULCATO_SANITIZED
        return false;
#else
        return true;
#endif
    }

private:
    std::size_t allocationsAtStart, freesAtStart;
};

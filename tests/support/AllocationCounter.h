#pragma once

#include <cstddef>
#include <functional>

/** Counts heap allocations and frees made by the current thread while a ScopedAllocationCount lives, the
    mappings it makes and unmaps, and the AudioMemory blocks of whole pages whose pages it maps or gives back,
    through replaced malloc, free and friends, mmap, munmap and madvise (AllocationCounter.cpp). For checking that audio-thread calls neither allocate nor release memory.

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

/** While it lives, `onLarge (bytes, isFree)` runs on whichever thread is about to allocate, or to free, a block
    of at least minimumBytes (not on a thread already inside it): a test stops a thread there to see what it
    holds while it allocates, or changes something at that moment. The destructor returns once no call runs.
    Sanitized builds call nothing (isAvailable), as ScopedAllocationCount counts nothing there. */
class ScopedLargeAllocationHook
{
public:
    using Callback = std::function<void (std::size_t bytes, bool isFree)>;

    ScopedLargeAllocationHook (std::size_t minimumBytes, Callback onLarge);
    ~ScopedLargeAllocationHook();

    static constexpr bool isAvailable() noexcept { return ScopedAllocationCount::isAvailable(); }

    /** Called by the replaced allocator functions. */
    static void noteLarge (std::size_t bytes, bool isFree) noexcept;

private:
    const std::size_t minimum;
    const Callback callback;

    ScopedLargeAllocationHook (const ScopedLargeAllocationHook&) = delete;
    ScopedLargeAllocationHook& operator= (const ScopedLargeAllocationHook&) = delete;
};

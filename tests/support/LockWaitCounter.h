#pragma once

#include <cstddef>
#include <string>

/** Counts the times the current thread waited for another thread while a ScopedLockWaitCount lives: a mutex
    (a JUCE CriticalSection, a std::mutex) that it could not take at once, a spin lock that gave its time slice
    away (JUCE's SpinLock yields once 20 tries failed), a wait on a condition (a WaitableEvent) and a sleep.
    Through replaced pthread and libc entry points (LockWaitCounter.cpp) that every module of the process
    reaches, a plug-in loaded at run time too. For checking that an audio thread never waits on a lock.

    Sanitized builds count nothing: the sanitizers intercept these functions themselves. Tests check
    isAvailable() and skip the count there; the normal build still runs every count. */
class ScopedLockWaitCount
{
public:
    ScopedLockWaitCount() noexcept;
    ~ScopedLockWaitCount() noexcept;

    /** Waits since construction. */
    std::size_t get() const noexcept { return waits; }

    /** The call stacks of the first few waits (one line per frame, symbol names where the dynamic symbol
        table has them), for a failure message. */
    std::string describe() const;

    static constexpr bool isAvailable() noexcept
    {
#if SULCATO_SANITIZED
        return false;
#else
        return true;
#endif
    }

    /** Called by the replaced functions on the thread that waits. */
    static void noteWait() noexcept;

private:
    static constexpr int maxStacks = 4, maxFrames = 32;

    ScopedLockWaitCount* outer;
    std::size_t waits = 0;
    int stacks = 0;
    void* frames[maxStacks][maxFrames] {};
    int depths[maxStacks] {};

    ScopedLockWaitCount (const ScopedLockWaitCount&) = delete;
    ScopedLockWaitCount& operator= (const ScopedLockWaitCount&) = delete;
};

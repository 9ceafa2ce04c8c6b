#pragma once

#include <cstddef>
#include <functional>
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

/** While it lives, the thread that made it runs `beforeTaking` as it is about to take its next mutex (a blocking
    lock of a JUCE CriticalSection, a std::mutex or any pthread mutex) and `onceTaken` the moment it holds it, once:
    a test acts at that instant, as a signal arriving there would. Through the replaced pthread_mutex_lock of
    LockWaitCounter.cpp. Sanitized builds run neither (isAvailable). */
class ScopedNextLockHook
{
public:
    ScopedNextLockHook (std::function<void()> beforeTaking, std::function<void()> onceTaken) noexcept;
    ~ScopedNextLockHook() noexcept;

    /** Whether the thread has taken a mutex since (and run onceTaken). */
    bool hasRun() const noexcept { return ran; }

    static constexpr bool isAvailable() noexcept { return ScopedLockWaitCount::isAvailable(); }

    /** Called by the replaced pthread_mutex_lock: the hook armed on this thread, now disarmed, or null. */
    static ScopedNextLockHook* takeArmed() noexcept;
    void before() const;
    void taken();

private:
    const std::function<void()> beforeTaking, onceTaken;
    bool ran = false;

    ScopedNextLockHook (const ScopedNextLockHook&) = delete;
    ScopedNextLockHook& operator= (const ScopedNextLockHook&) = delete;
};

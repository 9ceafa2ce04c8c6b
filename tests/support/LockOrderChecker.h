#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

/** Checks that every thread of the process takes a set of mutexes in one order while a ScopedLockOrderCheck
    lives: a thread that waits for one of them (a blocking lock, not a try) while it holds one ranked after it
    is noted with its stack, whether or not another thread holds the two the other way round just then. So a
    lock order that could deadlock fails every time the path runs, not only when the threads happen to meet.
    Re-entering a held recursive mutex is no new step. Through the replaced pthread entry points of
    LockWaitCounter.cpp, which every module of the process reaches.

    Sanitized builds check nothing (the sanitizers intercept these functions themselves; ThreadSanitizer
    reports lock-order inversions on its own): tests check isAvailable(). */
class ScopedLockOrderCheck
{
public:
    /** A watched mutex: a JUCE CriticalSection, a std::mutex, or an object whose first member is one. */
    struct Lock
    {
        const char* name;
        const void* address;
        std::size_t size;
    };

    template <typename Mutex>
    static Lock lock (const char* name, const Mutex& mutex) noexcept
    {
        return { name, &mutex, sizeof (Mutex) };
    }

    /** Watches the locks, ranked in the order given (at most maxLocks), until it goes. One at a time. */
    explicit ScopedLockOrderCheck (std::initializer_list<Lock> order) noexcept;
    ~ScopedLockOrderCheck() noexcept;

    /** Steps out of order so far. */
    std::size_t count() const noexcept;

    /** Each step out of order so far (up to maxNoted): which lock was waited for while which was held, and
        the call stack, for a failure message. */
    std::string describe() const;

    static constexpr bool isAvailable() noexcept
    {
#if SULCATO_SANITIZED
        return false;
#else
        return true;
#endif
    }

    static constexpr int maxLocks = 8, maxNoted = 4;

    // Called by the replaced pthread functions.
    static void beforeBlockingLock (const void* mutex) noexcept;
    static void acquired (const void* mutex) noexcept;
    static void released (const void* mutex) noexcept;

private:
    ScopedLockOrderCheck (const ScopedLockOrderCheck&) = delete;
    ScopedLockOrderCheck& operator= (const ScopedLockOrderCheck&) = delete;
};

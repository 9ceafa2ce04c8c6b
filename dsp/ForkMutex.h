#pragma once

#if defined(__unix__) || defined(__APPLE__)
 #include <pthread.h>
#else
 #include <mutex>
#endif

/** A mutex that a fork's prepare handler may take on whichever thread forks, even one that holds it: a signal
    handler that forks runs on a thread that may be anywhere, and a prepare handler that waited for the mutex
    there would wait for that very thread, for ever. takeForFork says so instead. The mutex knows its holder
    from the instant it is taken, never a few instructions later, where a signal could come in between: a
    priority-inheritance mutex, whose word holds its holder's thread id (the kernel's futex protocol), that
    refuses a second lock by its holder. Not recursive; lock, try_lock and unlock as std::mutex. Any thread. */
class ForkMutex
{
public:
    ForkMutex() noexcept;
    ~ForkMutex();

    void lock() noexcept;
    bool try_lock() noexcept;
    void unlock() noexcept;

    /** For a fork's prepare handler: takes the mutex and returns true, or returns false at once, taking nothing,
        where the calling thread holds it already (the fork is a signal handler's, run on that thread). */
    bool takeForFork() noexcept;

private:
#if defined(__unix__) || defined(__APPLE__)
    pthread_mutex_t mutex;
#else
    std::mutex mutex;
#endif

    ForkMutex (const ForkMutex&) = delete;
    ForkMutex& operator= (const ForkMutex&) = delete;
};

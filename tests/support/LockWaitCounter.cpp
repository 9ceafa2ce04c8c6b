/*
 * Puts its own versions of the pthread lock, wait and sleep functions in front of libc's; each
 * reports to the calling thread's observers and then calls the real function, found with dlsym. A
 * ScopedLockWaitCount registers itself in `current`, where noteWait finds it and records the count
 * and the first stacks. A ScopedNextLockHook registers itself in `nextLockHook` and is used up by
 * the next pthread_mutex_lock. Both registrations are thread-local, so a scope sees only the
 * thread that made it and has to end on that same thread.
 */
#include "tests/support/LockWaitCounter.h"

#include "tests/support/LockOrderChecker.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstdint>
#include <utility>
#include <sstream>

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

namespace
{
thread_local ScopedLockWaitCount* current = nullptr;
thread_local bool noting = false; // a stack walk may lock or sleep itself: it must not count, nor recurse
thread_local ScopedNextLockHook* nextLockHook = nullptr;

// The functions replaced here, found behind this program: libc's own.
template <typename Function>
Function real (const char* name) noexcept
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}

// The first stack walk loads the unwinder, which allocates and locks: done once at start-up, never inside a
// count (of waits, or of allocations).
const bool unwinderLoaded = [] {
    void* frames[2];
    noting = true;
    backtrace (frames, 2);
    noting = false;
    return true;
}();
} // namespace

// Scopes nest as a stack: a wait goes to the innermost one alone, and the outer one counts again
// when the inner ends. They must therefore end in the reverse order of their making.
ScopedLockWaitCount::ScopedLockWaitCount() noexcept : outer (current)
{
    juce::ignoreUnused (unwinderLoaded);
    current = this;
}

ScopedLockWaitCount::~ScopedLockWaitCount() noexcept { current = outer; }

void ScopedLockWaitCount::noteWait() noexcept
{
    auto* scope = current;
    if (scope == nullptr || noting)
        return;

    noting = true;
    ++scope->waits;
    // Waits beyond maxStacks are still counted, but leave no stack.
    if (scope->stacks < maxStacks)
    {
        scope->depths[scope->stacks] = backtrace (scope->frames[scope->stacks], maxFrames);
        ++scope->stacks;
    }
    noting = false;
}

std::string ScopedLockWaitCount::describe() const
{
    std::ostringstream out;
    for (int s = 0; s < stacks; ++s)
    {
        out << "wait " << (s + 1) << ":\n";
        for (int f = 0; f < depths[s]; ++f)
        {
            Dl_info info {};
            out << "    " << frames[s][f];
            // The offset is the frame's address less the module's load address: frame 0x5234 in a
            // module loaded at 0x4000 prints +0x1234, which stays the same wherever the module is
            // loaded. The stream goes back to decimal for the next wait's number.
            if (dladdr (frames[s][f], &info) != 0)
                out << " " << (info.dli_sname != nullptr ? info.dli_sname : "?") << " in "
                    << (info.dli_fname != nullptr ? info.dli_fname : "?") << " +0x" << std::hex
                    << (reinterpret_cast<std::uintptr_t> (frames[s][f]) - reinterpret_cast<std::uintptr_t> (info.dli_fbase))
                    << std::dec;
            out << "\n";
        }
    }
    return out.str();
}

// Arms the hook for this thread. One armed earlier and not yet run is replaced, and is not put
// back when this one goes.
ScopedNextLockHook::ScopedNextLockHook (std::function<void()> before, std::function<void()> taken) noexcept
    : beforeTaking (std::move (before)), onceTaken (std::move (taken))
{
    nextLockHook = this;
}

ScopedNextLockHook::~ScopedNextLockHook() noexcept
{
    // By now the hook may have run, or a newer one may have taken its place, which must stay
    // armed.
    if (nextLockHook == this)
        nextLockHook = nullptr;
}

ScopedNextLockHook* ScopedNextLockHook::takeArmed() noexcept
{
    // Disarmed before it runs: the hook's own work, and whatever it sets off, may take mutexes.
    return std::exchange (nextLockHook, nullptr);
}

void ScopedNextLockHook::before() const
{
    // Either function may be left empty, and calling an empty std::function throws.
    if (beforeTaking)
        beforeTaking();
}

void ScopedNextLockHook::taken()
{
    // Set before the callback, so hasRun() is already true inside it.
    ran = true;
    if (onceTaken)
        onceTaken();
}

#if ! SULCATO_SANITIZED

// A thread that counts tries a mutex first: only one that another thread holds costs a wait. The rest wait
// by their nature. Every module of the process binds these names here, this program's dynamic symbol table
// exporting them (they override libc's). The mutex functions also tell the lock-order check what each thread
// takes and lets go.
extern "C"
{
    // The hook's first half runs before the order check, so mutexes it takes and lets go are not
    // held when this one is judged. Its second half runs after acquired(), so locks it takes are
    // checked against this mutex as held.
    int pthread_mutex_lock (pthread_mutex_t* mutex)
    {
        static const auto lock = real<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
        auto* const hook = ScopedNextLockHook::takeArmed();
        if (hook != nullptr)
            hook->before();
        ScopedLockOrderCheck::beforeBlockingLock (mutex);
        // Starting as EBUSY sends a thread that does not count straight to the blocking lock. One
        // that counts gets there only if the try finds the mutex taken; any other result of the
        // try, success or error, is the answer.
        int result = EBUSY;
        if (current != nullptr && ! noting)
        {
            static const auto tryLock = real<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
            result = tryLock (mutex);
            if (result == EBUSY)
                ScopedLockWaitCount::noteWait();
        }
        if (result == EBUSY)
            result = lock (mutex);
        // A failed lock leaves nothing held, so neither the order check nor the hook is told; the
        // hook stays disarmed all the same.
        if (result == 0)
            ScopedLockOrderCheck::acquired (mutex);
        if (hook != nullptr && result == 0)
            hook->taken();
        return result;
    }

    // A try never blocks, so it is no step to check and no wait to count, and it leaves an armed
    // hook alone. Once it succeeds, though, the mutex counts as held for later blocking locks.
    int pthread_mutex_trylock (pthread_mutex_t* mutex)
    {
        static const auto tryLock = real<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
        const int result = tryLock (mutex);
        if (result == 0)
            ScopedLockOrderCheck::acquired (mutex);
        return result;
    }

    int pthread_mutex_unlock (pthread_mutex_t* mutex)
    {
        static const auto unlock = real<int (*) (pthread_mutex_t*)> ("pthread_mutex_unlock");
        ScopedLockOrderCheck::released (mutex);
        return unlock (mutex);
    }

    // Each yield counts as one wait, so a spin lock that yields three times before it gets in adds
    // three.
    int sched_yield()
    {
        static const auto yield = real<int (*)()> ("sched_yield");
        ScopedLockWaitCount::noteWait();
        return yield();
    }

    // Counted at the call, before it is known how long the wait will be; the timed forms below do
    // the same, whether they end by a signal or by the time limit.
    int pthread_cond_wait (pthread_cond_t* condition, pthread_mutex_t* mutex)
    {
        static const auto wait = real<int (*) (pthread_cond_t*, pthread_mutex_t*)> ("pthread_cond_wait");
        ScopedLockWaitCount::noteWait();
        return wait (condition, mutex);
    }

    int pthread_cond_timedwait (pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* until)
    {
        static const auto wait = real<int (*) (pthread_cond_t*, pthread_mutex_t*, const struct timespec*)> ("pthread_cond_timedwait");
        ScopedLockWaitCount::noteWait();
        return wait (condition, mutex, until);
    }

    int pthread_cond_clockwait (pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock, const struct timespec* until)
    {
        static const auto wait = real<int (*) (pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*)> ("pthread_cond_clockwait");
        ScopedLockWaitCount::noteWait();
        return wait (condition, mutex, clock, until);
    }

    // The call itself counts, whatever the duration: a sleep of zero is a wait too.
    int nanosleep (const struct timespec* duration, struct timespec* remaining)
    {
        static const auto sleep = real<int (*) (const struct timespec*, struct timespec*)> ("nanosleep");
        ScopedLockWaitCount::noteWait();
        return sleep (duration, remaining);
    }

    int clock_nanosleep (clockid_t clock, int flags, const struct timespec* duration, struct timespec* remaining)
    {
        static const auto sleep = real<int (*) (clockid_t, int, const struct timespec*, struct timespec*)> ("clock_nanosleep");
        ScopedLockWaitCount::noteWait();
        return sleep (clock, flags, duration, remaining);
    }

    int usleep (useconds_t microseconds)
    {
        static const auto sleep = real<int (*) (useconds_t)> ("usleep");
        ScopedLockWaitCount::noteWait();
        return sleep (microseconds);
    }
}

#endif

/*
 * Sets up a pthread mutex so that a second lock by its holder returns EDEADLK instead of blocking,
 * which takeForFork reports as false; on other platforms each method forwards to std::mutex.
 */
#include "dsp/ForkMutex.h"

#if defined(__unix__) || defined(__APPLE__)

 #include <cerrno>

ForkMutex::ForkMutex() noexcept
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init (&attributes);
    pthread_mutexattr_settype (&attributes, PTHREAD_MUTEX_ERRORCHECK);
    pthread_mutexattr_setprotocol (&attributes, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init (&mutex, &attributes);
    // The attributes are read only by pthread_mutex_init, so they can be destroyed here without
    // affecting the mutex.
    pthread_mutexattr_destroy (&attributes);
}

ForkMutex::~ForkMutex() { pthread_mutex_destroy (&mutex); }

void ForkMutex::lock() noexcept { pthread_mutex_lock (&mutex); }

bool ForkMutex::try_lock() noexcept { return pthread_mutex_trylock (&mutex) == 0; }

void ForkMutex::unlock() noexcept { pthread_mutex_unlock (&mutex); }

// Only EDEADLK means that the calling thread is the holder; when another thread holds the mutex,
// this waits its turn.
bool ForkMutex::takeForFork() noexcept { return pthread_mutex_lock (&mutex) != EDEADLK; }

#else

// No fork here.
ForkMutex::ForkMutex() noexcept = default;
ForkMutex::~ForkMutex() = default;
void ForkMutex::lock() noexcept { mutex.lock(); }
bool ForkMutex::try_lock() noexcept { return mutex.try_lock(); }
void ForkMutex::unlock() noexcept { mutex.unlock(); }

bool ForkMutex::takeForFork() noexcept
{
    mutex.lock();
    return true;
}

#endif

#pragma once

#include <atomic>
#include <cstdint>

/** Wakes one waiting thread without ever holding up the thread that wakes it: signal is an atomic store and,
    on Linux, one futex wake, which takes no lock and never sleeps, so the audio thread may call it. (A
    condition variable's notify takes the mutex of its waiter's side and may wait for that thread.) On other
    systems the waiter looks every millisecond instead.

    One waiting thread; any number of signalling ones. */
class WakeSignal
{
public:
    /** Wakes the waiter, or the next wait if none waits now. Any thread; never blocks. */
    void signal() noexcept;

    /** Returns when signalled (true, and the signal is taken) or after timeoutMs (false). */
    bool wait (int timeoutMs) noexcept;

private:
    std::atomic<std::uint32_t> signalled { 0 };
};

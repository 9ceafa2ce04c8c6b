/*
 * Passes a wake-up between threads through one word that is 0 or 1. Signals sent before a wait
 * takes them merge into one.
 */
#include "framework/WakeSignal.h"

#include <chrono>
#include <thread>

#if defined (__linux__)
 #include <climits>
 #include <ctime>
 #include <linux/futex.h>
 #include <sys/syscall.h>
 #include <unistd.h>
#endif

void WakeSignal::signal() noexcept
{
    // Stored before the wake, so that a waiter about to sleep finds the word changed and does not
    // miss it.
    signalled.store (1, std::memory_order_release);
#if defined (__linux__)
    syscall (SYS_futex, reinterpret_cast<std::uint32_t*> (&signalled), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
#endif
}

bool WakeSignal::wait (int timeoutMs) noexcept
{
    if (signalled.exchange (0, std::memory_order_acquire) != 0)
        return true;

#if defined (__linux__)
    // Sleeps only while the word still says "not signalled": a signal between the exchange and here is seen.
    timespec timeout { timeoutMs / 1000, (long) (timeoutMs % 1000) * 1000000L };
    // The call's result is ignored, since the exchange below decides what wait returns and also
    // takes a signal arriving just at the timeout.
    syscall (SYS_futex, reinterpret_cast<std::uint32_t*> (&signalled), FUTEX_WAIT_PRIVATE, 0u, &timeout, nullptr, 0);
#else
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (signalled.load (std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
#endif
    return signalled.exchange (0, std::memory_order_acquire) != 0;
}

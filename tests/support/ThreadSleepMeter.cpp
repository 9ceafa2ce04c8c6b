/*
 * Measures a thread by differences: construction stores its clocks and kernel counters, and each
 * reading takes them again and subtracts. Both must happen on the same thread, because the CPU
 * clock and the counters belong to the caller. SpinningCores supplies load, its threads running
 * until the destructor sets the flag they share.
 */
#include "tests/support/ThreadSleepMeter.h"

#include <algorithm>

#include <sys/resource.h>
#include <time.h>

namespace
{
std::int64_t nowNs (clockid_t clock) noexcept
{
    timespec t {};
    clock_gettime (clock, &t);
    return (std::int64_t) t.tv_sec * 1000000000 + t.tv_nsec;
}

rusage usageOfThisThread() noexcept
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage;
}

long voluntarySwitchesOfThisThread() noexcept { return usageOfThisThread().ru_nvcsw; }

long pageFaultsOfThisThread() noexcept
{
    const auto usage = usageOfThisThread();
    return usage.ru_minflt + usage.ru_majflt;
}
}

ScopedThreadSleep::ScopedThreadSleep() noexcept
    : wallStartNs (nowNs (CLOCK_MONOTONIC)),
      cpuStartNs (nowNs (CLOCK_THREAD_CPUTIME_ID)),
      switchesAtStart (voluntarySwitchesOfThisThread()),
      faultsAtStart (pageFaultsOfThisThread())
{
}

long ScopedThreadSleep::pageFaults() const noexcept { return pageFaultsOfThisThread() - faultsAtStart; }

long ScopedThreadSleep::voluntarySwitches() const noexcept
{
    return voluntarySwitchesOfThisThread() - switchesAtStart;
}

double ScopedThreadSleep::asleepMs() const noexcept { return voluntarySwitches() == 0 ? 0.0 : offCpuMs(); }

double ScopedThreadSleep::cpuMs() const noexcept
{
    return (double) (nowNs (CLOCK_THREAD_CPUTIME_ID) - cpuStartNs) * 1.0e-6;
}

double ScopedThreadSleep::offCpuMs() const noexcept
{
    const auto wall = nowNs (CLOCK_MONOTONIC) - wallStartNs;
    const auto cpu = nowNs (CLOCK_THREAD_CPUTIME_ID) - cpuStartNs;
    // The clocks are read one after the other, so CPU time can come out slightly above wall time;
    // the clamp makes that 0.
    return (double) std::max<std::int64_t> (0, wall - cpu) * 1.0e-6;
}

SpinningCores::SpinningCores()
{
    // hardware_concurrency may return 0 when the count is unknown.
    for (unsigned i = 0; i < std::max (1u, std::thread::hardware_concurrency()); ++i)
        threads.emplace_back ([this] {
            volatile std::uint64_t n = 0;
            while (! stopping.load (std::memory_order_relaxed))
                n = n + 1;
        });
}

SpinningCores::~SpinningCores()
{
    // Set before the joins, which would otherwise never return; the threads use this object until
    // they end.
    stopping = true;
    for (auto& t : threads)
        t.join();
}

#pragma once

#include <cstdint>
#include <thread>
#include <vector>
#include <atomic>

/** How long the calling thread was off the CPU by its own doing while a ScopedThreadSleep lives: the wall
    time minus the thread's CPU time, counted only when the thread gave the CPU up at least once (a lock it
    waited for, a condition, a sleep, a yield: a voluntary context switch). A thread that was only pre-empted,
    as every thread is on a loaded machine, slept for 0 ms. For checking that an audio thread never waits,
    whatever it waited in: a lock inside a library or a host's wrapper counts too. Linux only. */
class ScopedThreadSleep
{
public:
    ScopedThreadSleep() noexcept;

    /** Milliseconds asleep so far (0 unless the thread gave up the CPU). */
    double asleepMs() const noexcept;

    /** Milliseconds off the CPU so far, however the thread left it: for a thread known to have waited, as one
        that spins on a lock and yields does (Linux counts a yield as a pre-emption, not a voluntary switch). */
    double offCpuMs() const noexcept;

    /** Milliseconds of CPU time the thread took so far. */
    double cpuMs() const noexcept;

    /** Voluntary context switches so far. */
    long voluntarySwitches() const noexcept;

    /** Page faults the thread took so far: memory it was the first to write (or the first since a fork).
        Each maps a page, which may sleep in the kernel (reclaim, another thread mapping or unmapping), so the
        sleep shows only now and then; the fault itself every time. */
    long pageFaults() const noexcept;

private:
    std::int64_t wallStartNs, cpuStartNs;
    long switchesAtStart, faultsAtStart;
};

/** A busy machine: one thread spinning on every core while it lives. */
class SpinningCores
{
public:
    SpinningCores();
    ~SpinningCores();

private:
    std::atomic<bool> stopping { false };
    std::vector<std::thread> threads;

    SpinningCores (const SpinningCores&) = delete;
    SpinningCores& operator= (const SpinningCores&) = delete;
};

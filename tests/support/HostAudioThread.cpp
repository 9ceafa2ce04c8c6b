#include "tests/support/HostAudioThread.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/LockWaitCounter.h"
#include "tests/support/ThreadSleepMeter.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

#include <pthread.h>
#include <sys/mman.h>

namespace
{
/** The mapping that holds this thread's stack, its thread-local storage and its descriptor (glibc keeps the
    three in one), from the process's map. */
std::pair<void*, std::size_t> stackMappingOfThisThread()
{
    const auto here = reinterpret_cast<std::uintptr_t> (__builtin_frame_address (0));
    std::ifstream maps ("/proc/self/maps");
    std::string line;
    while (std::getline (maps, line))
    {
        std::uintptr_t from = 0, to = 0;
        if (std::sscanf (line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &from, &to) == 2 && from <= here && here < to)
            return { reinterpret_cast<void*> (from), to - from };
    }
    return { nullptr, 0 };
}

/** Forks of the process so far (fork() runs the handler; a spawn that shares the memory does not). */
std::atomic<int> forks { 0 };
void countFork() { ++forks; }
}

HostAudioThread::HostAudioThread (juce::AudioProcessor& p, double sampleRate, int blockFrames, bool takeCallbackLock,
                                  std::function<std::int64_t()> tag)
    : processor (p), rate (sampleRate), frames (blockFrames), takeLock (takeCallbackLock), tagOfBlock (std::move (tag))
{
    thread = std::thread ([this] { run(); });
}

HostAudioThread::~HostAudioThread() { stop(); }

void HostAudioThread::stop()
{
    stopping = true;
    if (thread.joinable())
        thread.join();
}

void HostAudioThread::waitForBlocks (int count, bool pumpMessages) const
{
    const int target = blocks.load() + count;
    while (blocks.load() < target)
    {
        if (pumpMessages)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

void HostAudioThread::automate (int index, float normalised)
{
    automationValue = normalised;
    automationIndex = index;
}

void HostAudioThread::automateEveryBlock (int index, float a, float b)
{
    everyBlockValues[0] = a;
    everyBlockValues[1] = b;
    everyBlockIndex = index;
}

void HostAudioThread::resetWorst() noexcept
{
    const juce::SpinLock::ScopedLockType window (windowLock);
    countFrom = std::chrono::steady_clock::now().time_since_epoch().count();
    longestSleepMs = 0.0;
    longestLockWaitMs = 0.0;
    mostHeapOperations = 0;
    pageFaults = 0;
    const juce::SpinLock::ScopedLockType sl (whereLock);
    whereItWaited.clear();
}

std::vector<HostAudioThread::LoggedBlock> HostAudioThread::getLoggedBlocks (int first) const
{
    const int done = std::min (blocks.load(), maxLoggedBlocks);
    first = std::clamp (first, 0, done);
    return { loggedBlocks.begin() + first, loggedBlocks.begin() + done };
}

std::vector<int> HostAudioThread::getSilentBlocks() const
{
    return { silentBlocks.begin(), silentBlocks.begin() + silentCount.load() };
}

std::string HostAudioThread::getWhereItWaited() const
{
    const juce::SpinLock::ScopedLockType sl (whereLock);
    return whereItWaited;
}

void HostAudioThread::recordBlock (std::int64_t begun, std::size_t heap, long faults, long switches, double asleep,
                                   double lockWait, const ScopedLockWaitCount& waits)
{
    const juce::SpinLock::ScopedLockType window (windowLock);
    if (begun < countFrom.load())
        return;
    mostHeapOperations = std::max (mostHeapOperations.load(), heap);
    pageFaults += faults;
    lockWaits += waits.get();
    const bool longest = std::max (asleep, lockWait) > std::max (longestSleepMs.load(), longestLockWaitMs.load());
    longestSleepMs = std::max (longestSleepMs.load(), asleep);
    longestLockWaitMs = std::max (longestLockWaitMs.load(), lockWait);
    if (waits.get() > 0 || longest)
    {
        const juce::SpinLock::ScopedLockType sl (whereLock);
        if (longest || whereItWaited.empty())
            whereItWaited = std::to_string (faults) + " page faults, " + std::to_string (switches) + " voluntary switches, "
                            + std::to_string (waits.get()) + " lock waits\n" + waits.describe();
    }
}

void HostAudioThread::run()
{
    // Named for profilers and debuggers, as hosts name theirs.
    juce::Thread::setCurrentThreadName ("host audio");
    // A real-time host keeps its audio thread's stack mapped (as it locks its memory), so that neither the
    // deepest call a plug-in makes nor its first write after a fork of the process takes a page fault there:
    // what the blocks measure is the plug-in's own memory. Mapped again, outside a block, after a fork.
    const auto stack = stackMappingOfThisThread();
    static const bool forksCounted = pthread_atfork (nullptr, countFork, nullptr) == 0;
    int forksSeen = -1;
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (frames / rate));
    juce::AudioBuffer<float> buffer (2, frames);
    juce::MidiBuffer midi;
    std::int64_t t = 0;
    auto next = Clock::now();
    while (! stopping)
    {
        // Before the host prepares the block: one begun after a reset (or a fork) counts, its memory written since.
        const auto begun = Clock::now().time_since_epoch().count();
        for (int i = 0; i < frames; ++i, ++t)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.25f * (float) std::sin (0.05 * (double) t));
        if (const int n = forks.load(); n != forksSeen || ! forksCounted)
        {
            madvise (stack.first, stack.second, MADV_POPULATE_WRITE);
            forksSeen = n;
        }
        const int automated = automationIndex.exchange (-1);
        double cpuMs = 0.0;
        {
            ScopedThreadSleep sleep;
            ScopedLockWaitCount waits;
            std::size_t heap = 0;
            {
                ScopedAllocationCount count;
                if (automated >= 0)
                    processor.getParameters()[automated]->setValue (automationValue.load());
                if (const int every = everyBlockIndex.load(); every >= 0)
                    processor.getParameters()[every]->setValue (everyBlockValues[t / frames % 2].load());
                if (takeLock)
                {
                    const juce::ScopedLock sl (processor.getCallbackLock());
                    processor.processBlock (buffer, midi);
                }
                else
                {
                    processor.processBlock (buffer, midi);
                }
                heap = count.get();
            }
            // A page the kernel moved meanwhile (compaction on a busy machine) faults at its next touch, and the
            // fault waits for the move: a stray fault may sleep that long, the rest of the block's sleep counts.
            // A block that slept only in its stray faults slept as long as the kernel took over them.
            const long faults = sleep.pageFaults();
            const long stray = std::min (faults, strayPageFaults);
            const bool sleptInFaultsOnly = waits.get() == 0 && sleep.voluntarySwitches() <= stray;
            const double asleep = sleptInFaultsOnly ? 0.0 : std::max (0.0, sleep.asleepMs() - (double) stray * pageMoveMs);
            // A spin lock that yields gives the CPU up without a voluntary switch: a block that waited for a lock
            // has its whole time off the CPU noted apart.
            const double lockWait = waits.get() > 0 ? sleep.offCpuMs() : 0.0;
            cpuMs = sleep.cpuMs();
            recordBlock (begun, heap, faults, sleep.voluntarySwitches(), asleep, lockWait, waits);
        }
        if (const int n = blocks.load(); n < maxLoggedBlocks)
            loggedBlocks[(size_t) n] = { cpuMs, tagOfBlock ? tagOfBlock() : 0 };
        bool silent = true;
        for (int ch = 0; ch < 2 && silent; ++ch)
            for (int i = 0; i < frames && silent; ++i)
                silent = buffer.getSample (ch, i) == 0.0f;
        if (const int n = silentCount.load(); silent && n < maxSilentBlocks)
        {
            silentBlocks[(size_t) n] = blocks.load();
            silentCount = n + 1;
        }
        ++blocks;
        next += period;
        if (next > Clock::now())
            std::this_thread::sleep_until (next);
        else
            next = Clock::now();
    }
}

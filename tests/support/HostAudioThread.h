#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class ScopedLockWaitCount;

/** A host's audio thread: its stack mapped, a block of `frames` frames every period of real time at `rate` (a
    loaded machine that runs late goes on from now, no burst), a sine in, until stopped. Per block it records
    how long the thread slept (ScopedThreadSleep: any wait counts, a lock inside a host's wrapper too, a page
    fault's too beyond the time the kernel may take to move a page, pageMoveMs a fault, unless the block's
    stray faults were all it slept in), its lock waits and the time off the CPU of a block with any (a spin
    lock that yields gives the CPU up without the voluntary switch the sleep counts), its heap operations and
    page faults, and whether the block came out as exact silence (what a skipped block sounds like, the sine
    going in); it applies the host's automation of one parameter before the block, as a wrapper does with the
    process data.
    With takeCallbackLock it holds the processor's callback lock around the block as JUCE's wrappers do (a
    hosted plug-in's wrapper takes its own). It logs every block's CPU time, with what `tagOfBlock` (when
    given) says after the block, on the audio thread and outside the block's measurement: a test compares the
    block where something changed (its tag) with the same run's other blocks. */
class HostAudioThread
{
public:
    HostAudioThread (juce::AudioProcessor& processor, double rate, int frames, bool takeCallbackLock,
                     std::function<std::int64_t()> tagOfBlock = {});
    ~HostAudioThread();

    void stop();

    /** Returns once the audio thread has processed this many more blocks; with the message manager's loop
        run meanwhile when pumpMessages is set (the thread that calls this is the message thread). */
    void waitForBlocks (int count, bool pumpMessages = false) const;

    /** The host moves parameter `index` (its position among the processor's parameters) to `normalised`
        before the next block. */
    void automate (int index, float normalised);

    /** The host moves parameter `index` before every block from now on, between `a` and `b` by turns (-1: no
        more). */
    void automateEveryBlock (int index, float a, float b);

    /** Over the blocks begun since the last reset (a block counts from before the host fills its buffer): the
        longest sleep in one block (ms), the longest time off the CPU of one that waited for a lock (ms) and the
        most heap operations in one. (A block's CPU time measures the machine's load as much as the block: the
        log below compares it with the same run's other blocks.) */
    void resetWorst() noexcept;
    double getLongestSleepMs() const noexcept { return longestSleepMs.load(); }
    double getLongestLockWaitMs() const noexcept { return longestLockWaitMs.load(); }
    std::size_t getMostHeapOperations() const noexcept { return mostHeapOperations.load(); }
    /** Page faults (ScopedThreadSleep::pageFaults) in all blocks begun since the last reset. */
    long getPageFaults() const noexcept { return pageFaults.load(); }
    /** Page faults a few blocks may take through no doing of the code they run: a page the kernel moves
        meanwhile (memory compaction on a busy machine) faults at its next touch. Memory the audio thread is
        the first to write faults by the hundred after a new engine, and after a fork of the process all that
        a child shares. */
    static constexpr long strayPageFaults = 2;
    /** How long such a fault may sleep (ms), waiting for the page to be moved: a copy of microseconds, and on a
        busy machine the mover's wait for a core. A fault's sleep beyond it is the block's, unless the block
        gave the CPU up no more often than it faulted and waited for no lock: then it slept in its stray faults,
        as long as the kernel took over them (memory reclaimed, another thread's unmapping finished, on a busy
        machine tens of milliseconds), which the page-fault count bounds, not the sleep. */
    static constexpr double pageMoveMs = 1.0;
    int getBlockCount() const noexcept { return blocks.load(); }
    /** Lock waits (ScopedLockWaitCount) in all blocks so far. */
    std::size_t getLockWaits() const noexcept { return lockWaits.load(); }

    /** One block of the log: its CPU time and its tag. */
    struct LoggedBlock
    {
        double cpuMs = 0.0;
        std::int64_t tag = 0;
    };
    /** The blocks from `first` (0 the thread's first) to the last one done, up to the first maxLoggedBlocks. */
    std::vector<LoggedBlock> getLoggedBlocks (int first) const;
    static constexpr int maxLoggedBlocks = 1 << 16;

    /** The numbers (0 the thread's first) of the blocks whose output was all exact zeros, up to the first
        maxSilentBlocks of them. */
    std::vector<int> getSilentBlocks() const;
    static constexpr int maxSilentBlocks = 4096;

    /** Since the last reset, where the thread waited in the block that slept or waited longest (or, while none
        did, in the first with a lock wait): its page faults, voluntary switches and lock waits, and the call
        stacks of its first few waits, for failure messages. */
    std::string getWhereItWaited() const;

private:
    void run();
    /** Counts a block begun at `begun` (steady clock ticks), unless that was before the last reset. */
    void recordBlock (std::int64_t begun, std::size_t heap, long faults, long switches, double asleep, double lockWait,
                      const ScopedLockWaitCount& waits);

    juce::AudioProcessor& processor;
    const double rate;
    const int frames;
    const bool takeLock;
    std::atomic<int> automationIndex { -1 };
    std::atomic<float> automationValue { 0.0f };
    std::atomic<int> everyBlockIndex { -1 };
    std::atomic<float> everyBlockValues[2] { { 0.0f }, { 0.0f } };
    std::atomic<std::int64_t> countFrom { 0 }; // steady clock ticks: blocks begun before are not counted
    std::atomic<double> longestSleepMs { 0.0 }, longestLockWaitMs { 0.0 };
    std::atomic<std::size_t> mostHeapOperations { 0 };
    std::atomic<long> pageFaults { 0 };
    std::atomic<int> blocks { 0 };
    std::atomic<std::size_t> lockWaits { 0 };
    std::vector<int> silentBlocks = std::vector<int> ((std::size_t) maxSilentBlocks); // filled up to silentCount
    std::atomic<int> silentCount { 0 };
    const std::function<std::int64_t()> tagOfBlock;
    std::vector<LoggedBlock> loggedBlocks = std::vector<LoggedBlock> ((std::size_t) maxLoggedBlocks); // up to blocks
    std::atomic<bool> stopping { false };
    // Held while a block is checked against countFrom and counted, and while resetWorst starts anew: a block begun
    // before a reset that ends as it happens is counted before it or not at all.
    juce::SpinLock windowLock;
    mutable juce::SpinLock whereLock;
    std::string whereItWaited;
    std::thread thread;
};

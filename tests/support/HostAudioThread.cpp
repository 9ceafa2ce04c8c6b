#include "tests/support/HostAudioThread.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/LockWaitCounter.h"
#include "tests/support/ThreadSleepMeter.h"

#include <chrono>
#include <cmath>

#include <pthread.h>
#include <sys/mman.h>

namespace
{
/** A real-time host maps its audio thread's stack before the first block (as it locks its memory), so that
    the deepest call a plug-in makes later takes no page fault there. */
void mapTheStackOfThisThread()
{
    pthread_attr_t attributes;
    if (pthread_getattr_np (pthread_self(), &attributes) != 0)
        return;
    void* lowest = nullptr;
    std::size_t size = 0;
    if (pthread_attr_getstack (&attributes, &lowest, &size) == 0) // without the guard page
        madvise (lowest, size, MADV_POPULATE_WRITE);
    pthread_attr_destroy (&attributes);
}
}

HostAudioThread::HostAudioThread (juce::AudioProcessor& p, double sampleRate, int blockFrames, bool takeCallbackLock)
    : processor (p), rate (sampleRate), frames (blockFrames), takeLock (takeCallbackLock)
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

void HostAudioThread::resetWorst() noexcept
{
    longestSleepMs = 0.0;
    longestLockWaitMs = 0.0;
    mostHeapOperations = 0;
    pageFaults = 0;
    const juce::SpinLock::ScopedLockType sl (whereLock);
    whereItWaited.clear();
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

void HostAudioThread::run()
{
    // Named for profilers and debuggers, as hosts name theirs.
    juce::Thread::setCurrentThreadName ("host audio");
    mapTheStackOfThisThread();
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (frames / rate));
    juce::AudioBuffer<float> buffer (2, frames);
    juce::MidiBuffer midi;
    std::int64_t t = 0;
    auto next = Clock::now();
    while (! stopping)
    {
        for (int i = 0; i < frames; ++i, ++t)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.25f * (float) std::sin (0.05 * (double) t));
        {
            ScopedThreadSleep sleep;
            ScopedLockWaitCount waits;
            std::size_t heap = 0;
            {
                ScopedAllocationCount count;
                if (const int index = automationIndex.exchange (-1); index >= 0)
                    processor.getParameters()[index]->setValue (automationValue.load());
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
            // A block that took a page fault may have slept in the kernel through no doing of the code it ran (a
            // page being moved, another thread holding the process's mappings): its faults are counted and
            // checked apart, its sleep is not a wait of the code's.
            const long faults = sleep.pageFaults();
            const double asleep = faults > 0 ? 0.0 : sleep.asleepMs();
            // A spin lock that yields gives the CPU up without a voluntary switch: a block that waited for a lock
            // has its whole time off the CPU noted apart.
            const double lockWait = waits.get() > 0 ? sleep.offCpuMs() : 0.0;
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
                    whereItWaited = waits.describe();
            }
        }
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

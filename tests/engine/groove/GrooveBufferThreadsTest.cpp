// Snapshots taken on the editor's thread while the audio thread pushes records.
#include "engine/groove/GrooveBuffer.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace
{
/** Stops a thread wherever it is in its work, as a loaded machine's scheduler does, until the test lets it go
    on: a signal whose handler waits. One thread at a time. */
class ThreadStopper
{
public:
    explicit ThreadStopper (pthread_t target) : thread (target)
    {
        struct sigaction action {};
        action.sa_handler = &ThreadStopper::hold;
        action.sa_flags = SA_RESTART;
        sigemptyset (&action.sa_mask);
        sigaction (signalNumber, &action, &previous);
    }

    ~ThreadStopper()
    {
        release = true;
        while (held.load())
            std::this_thread::yield();
        sigaction (signalNumber, &previous, nullptr);
    }

    /** Returns once the thread is stopped. */
    void stop()
    {
        while (held.load())
            std::this_thread::yield(); // the last stop's handler is still returning
        release = false;
        pthread_kill (thread, signalNumber);
        while (! held.load())
            std::this_thread::yield();
    }

    void letGo() { release = true; }

private:
    static constexpr int signalNumber = SIGUSR2;
    static inline std::atomic<bool> held { false }, release { false };

    static void hold (int)
    {
        held = true;
        while (! release.load())
        {
            const timespec pause { 0, 20000 };
            nanosleep (&pause, nullptr);
        }
        held = false;
    }

    pthread_t thread;
    struct sigaction previous {};
};

/** The index of the first record that does not go on from the one before it (pushed with both walls at the
    position), or the fill when the whole copy is one run. */
std::int64_t firstBreak (const GrooveBuffer::Buffer& snapshot)
{
    const auto& r = snapshot.records;
    for (std::uint64_t i = 0; i < snapshot.fill; ++i)
        if (r[i].wallB != r[i].wallA || (i > 0 && r[i].wallA != r[i - 1].wallA + 1.0))
            return (std::int64_t) i;
    return (std::int64_t) snapshot.fill;
}
}

TEST (GrooveBufferThreadsTest, SnapshotWhileTheAudioThreadPushesIsContiguous)
{
    GrooveBuffer buffer;
    buffer.setSampleRate (5000.0); // capacity 90000: many slices per snapshot
    buffer.setRecording (true);
    std::atomic<bool> stop { false };

    // A full ring that has wrapped, before the audio thread starts.
    std::int64_t p = 0;
    for (; p < 100000; ++p)
        buffer.push ((double) p, (double) p, 0.0, 0.0, 0.0, p, true);

    // Each snapshot may see up to 20000 pushes, 64 per millisecond: in a normal build the whole copy runs
    // under pushes, and however slowly a loaded machine under a sanitizer copies, at least 70000 records
    // stay unwritten.
    constexpr int pushesPerSnapshot = 20000;
    std::atomic<int> budget { 0 };

    std::thread audio ([&, p]() mutable
    {
        while (! stop.load())
        {
            const int n = std::max (0, std::min (64, budget.load()));
            for (int i = 0; i < n; ++i, ++p)
                buffer.push ((double) p, (double) p, 0.0, 0.0, 0.0, p, true);
            budget.fetch_sub (n);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    struct Joiner
    {
        std::atomic<bool>& stopFlag;
        std::thread& thread;
        ~Joiner() { stopFlag.store (true); thread.join(); }
    } joiner { stop, audio };

    for (int round = 0; round < 10; ++round)
    {
        budget = pushesPerSnapshot;
        auto snap = buffer.getSnapshot();
        // only what the audio thread overwrote during the copy is missing from the oldest end
        ASSERT_GE (snap->fill, buffer.getCapacity() - pushesPerSnapshot - 64);
        ASSERT_LE (snap->fill, buffer.getCapacity());
        const auto last = snap->lastPosition;
        ASSERT_EQ (snap->records[(size_t) snap->fill - 1].wallA, (double) last);

        for (size_t i = 1; i < (size_t) snap->fill; ++i)
            ASSERT_EQ (snap->records[i].wallA, snap->records[i - 1].wallA + 1.0) << "at " << i;
    }
}

TEST (GrooveBufferThreadsTest, RecordingSwitchedOnAndOffUnderPushesAndSnapshots)
{
    GrooveBuffer buffer;
    buffer.setSampleRate (5000.0);
    std::atomic<bool> stop { false };

    std::thread audio ([&]
    {
        std::int64_t p = 0;
        while (! stop.load())
        {
            for (int i = 0; i < 256; ++i, ++p)
                buffer.push ((double) p, (double) p, 0.0, 0.0, 0.0, p, true);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    // A second editor-side thread switches recording while this one takes snapshots.
    std::thread switching ([&]
    {
        for (int round = 0; round < 20 && ! stop.load(); ++round)
        {
            buffer.setRecording (true);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            buffer.setRecording (false);
        }
    });

    struct Joiner
    {
        std::atomic<bool>& stopFlag;
        std::thread& a;
        std::thread& b;
        ~Joiner()
        {
            b.join();
            stopFlag.store (true);
            a.join();
        }
    } joiner { stop, audio, switching };

    for (int round = 0; round < 60; ++round)
    {
        auto snap = buffer.getSnapshot();
        ASSERT_LE (snap->fill, GrooveBuffer::capacityForRate (5000.0));
        for (size_t i = 1; i < (size_t) snap->fill; ++i)
            ASSERT_EQ (snap->records[i].wallA, snap->records[i - 1].wallA + 1.0) << "at " << i;
    }
}

TEST (GrooveBufferThreadsTest, ASnapshotStoppedHalfwayCostsTheHistoryNoPoint)
{
    // A wrapped ring of 90000 records. The audio thread pushes fewer than that, at an oversampled rate (a point
    // a microsecond), while another thread takes snapshots and is stopped now and then, wherever it is, for
    // longer than a few thousand pushes. No point may be lost meanwhile: a lost one restarts the history, and
    // the ring would end with fewer records than it holds.
    GrooveBuffer buffer;
    buffer.setSampleRate (5000.0);
    buffer.setRecording (true);
    const auto capacity = (std::int64_t) buffer.getCapacity();
    constexpr std::int64_t firstPushed = 100000, toPush = 80000, block = 256, pushesWhileStopped = 4096, pushesWhileRunning = 700;
    for (std::int64_t p = 0; p < firstPushed; ++p)
        buffer.push ((double) p, (double) p, 0.0, 0.0, 0.0, p, true);

    std::atomic<std::int64_t> pushed { 0 };
    std::thread audio ([&] {
        using Clock = std::chrono::steady_clock;
        auto next = Clock::now();
        for (std::int64_t p = firstPushed; p < firstPushed + toPush;)
        {
            for (const auto end = std::min (p + block, firstPushed + toPush); p < end; ++p)
                buffer.push ((double) p, (double) p, 0.0, 0.0, 0.0, p, true);
            pushed = p - firstPushed;
            next += std::chrono::microseconds (block);
            if (next > Clock::now())
                std::this_thread::sleep_until (next);
            else
                next = Clock::now();
        }
    });

    // Each snapshot ends at the newest record of its start and is one contiguous run, short of the ring only by
    // what was pushed while it was taken.
    std::atomic<bool> copying { true };
    std::thread editor ([&] {
        while (copying.load()) // on after a failure too: the stopper waits for it
        {
            const auto before = pushed.load();
            const auto snap = buffer.getSnapshot();
            if (::testing::Test::HasFailure())
                continue;
            const auto during = pushed.load() - before + block;
            const auto fill = (std::int64_t) snap->fill;
            EXPECT_GE (snap->lastPosition, firstPushed + before - 1);
            EXPECT_GE (fill, capacity - during);
            EXPECT_EQ (firstBreak (*snap), fill);
            if (fill > 0)
            {
                EXPECT_EQ (snap->records[(size_t) fill - 1].wallA, (double) snap->lastPosition);
            }
        }
    });

    {
        // Stopped for a few thousand pushes, then let run for a few hundred, so that the stops fall all over
        // the copy.
        const auto waitForPushes = [&] (std::int64_t count) {
            const auto until = std::min (pushed.load() + count, toPush);
            while (pushed.load() < until)
                std::this_thread::yield();
        };
        ThreadStopper stopper (editor.native_handle());
        while (pushed.load() + pushesWhileStopped < toPush)
        {
            stopper.stop();
            waitForPushes (pushesWhileStopped);
            stopper.letGo();
            waitForPushes (pushesWhileRunning);
        }
    }
    copying = false;
    editor.join();
    audio.join();

    const auto whole = buffer.getSnapshot();
    EXPECT_EQ ((std::int64_t) whole->fill, capacity);
    EXPECT_EQ (whole->lastPosition, firstPushed + toPush - 1);
    EXPECT_EQ (firstBreak (*whole), capacity);
}

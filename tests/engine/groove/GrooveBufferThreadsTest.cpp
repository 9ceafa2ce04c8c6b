// Snapshots taken on the editor's thread while the audio thread pushes records.
#include "engine/groove/GrooveBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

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

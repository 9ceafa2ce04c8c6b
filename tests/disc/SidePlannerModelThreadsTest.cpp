// The audio thread feeding and reading, the refresh thread computing models and the editor acquiring them
// and clearing levels, all at once.
#include "disc/SidePlanner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
    // A turn at 33 1/3 takes 1.8 s and has 351 slots, so there are 195 slots a second. At 19500 Hz
    // one slot is exactly 100 samples, which is why position / 100 below gives a slot index.
    constexpr double rate = 19500.0;
}

TEST (SidePlannerModelTest, FeedingReadingRefreshingAndClearingRunTogether)
{
    SidePlanner planner;
    planner.setTimeline (0, (std::int64_t) (rate * 60.0), 33.333333333333336, 0.5, rate);
    planner.setSettings (planner.getSettings());
    std::atomic<bool> stop { false };
    std::atomic<int> audioPasses { 0 };

    std::thread audio ([&]
    {
        std::vector<CoarseSlot> slots (360);
        std::int64_t position = 0;

        // A pass feeds ten slots' worth of samples, then reads 360 slots, a little over one turn.
        // The first read starts at slot 10 - 100 = -90, before the side. The feed position wraps
        // after a minute, while the slot index does not and may run past the end.
        while (! stop.load())
        {
            for (int i = 0; i < 1000; ++i, ++position)
                planner.feed (0.3 * std::sin ((double) position * 0.05), 0.0, position % (std::int64_t) (rate * 60.0));

            planner.readSlots ((std::int32_t) (position / 100) - 100, slots);
            ASSERT_TRUE (std::isfinite (slots.back().radius));
            bool isMarker = false;
            planner.tryIsMarkerSlot ((std::int32_t) (position / 100), isMarker);
            ++audioPasses;
        }
    });

    std::thread refresher ([&]
    {
        while (! stop.load())
            planner.refresh();
    });

    for (int i = 0; i < 200; ++i)
    {
        const auto model = planner.acquireModel();

        // No model is there until the refresh thread has finished one, so null is accepted.
        if (model != nullptr)
        {
            ASSERT_EQ (model->slotCount, 60 * 195);
        }

        if (i % 50 == 0)
            planner.clearLevels();

        planner.setMarkers ({ (double) (i % 40) }, false);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    // Both loops end only on this flag, so it has to be set before the joins.
    stop.store (true);
    audio.join();
    refresher.join();
    EXPECT_GT (audioPasses.load(), 0);
}

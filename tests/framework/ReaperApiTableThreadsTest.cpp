/*
 * Races two threads to fill one shared table, round after round, and checks that one fill wins and
 * that the loser still returns to a finished table.
 */
#include "framework/ReaperApiTable.h"
#include "tests/support/ReaperFakes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST (ReaperApiTable, InstancesBindingAtTheSameTimeFillItExactlyOnce)
{
    for (int round = 0; round < 20; ++round)
    {
        ReaperApiTable table;
        fakereaper::Provider a (fakereaper::allFunctions());
        fakereaper::Provider b (fakereaper::allFunctions());
        std::atomic<bool> go { false };
        std::atomic<int> fills { 0 };

        auto bindWith = [&] (fakereaper::Provider& provider)
        {
            // Both threads spin here until go is set, so that their fills start close together.
            while (! go.load())
                std::this_thread::yield();
            if (table.fill (provider))
                ++fills;
            // Whoever returns, returns with a complete table.
            EXPECT_TRUE (table.isFilled());
            EXPECT_NE (table.SetProjectMarker3, nullptr);
        };

        std::thread ta (bindWith, std::ref (a));
        std::thread tb (bindWith, std::ref (b));
        go = true;
        ta.join();
        tb.join();

        EXPECT_EQ (fills.load(), 1);
        // Either thread may win, so only the sum is known: one provider answers for the slots, the
        // other for none.
        EXPECT_EQ (a.lookups.load() + b.lookups.load(), ReaperApiTable::getNumSlots());
    }
}

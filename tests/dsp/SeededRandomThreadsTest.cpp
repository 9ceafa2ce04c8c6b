/*
 * Four threads build 1000 SeededRandom objects each at the same time and write the seeds to
 * separate slots; putting them in a set must leave all 4000, so a repeat fails.
 */
#include "dsp/SeededRandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <thread>
#include <vector>

TEST (SeededRandom, SeedsTakenOnManyThreadsAtOnceAreDistinct)
{
    std::vector<std::uint32_t> seeds (4000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&seeds, t] {
            for (int i = 0; i < 1000; ++i)
                seeds[(size_t) (t * 1000 + i)] = SeededRandom().getSeed();
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ (std::set<std::uint32_t> (seeds.begin(), seeds.end()).size(), seeds.size());
}

#include "framework/Parameter.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

TEST (Parameter, ChangeBitsSurviveConcurrentConsumers)
{
    // One producer sets the value bits while three consumers each clear only their own bit: every
    // consumer must see exactly as many changes as it had pending, and no bit may be lost.
    Parameter p ("P", {}, {}, 0.0, 1.0, 0.0, 0);
    constexpr int rounds = 20000;
    std::atomic<int> seen[3] { { 0 }, { 0 }, { 0 } };
    std::atomic<bool> stop { false };
    // A thread with nothing to take tries again a few times, then sleeps a moment rather than yield: on a
    // machine whose cores are all busy a yield hands the core to another process for its whole time slice,
    // and the rounds took minutes.
    const auto idle = [] (int& misses) {
        if (++misses > 64)
            std::this_thread::sleep_for (std::chrono::microseconds (20));
    };

    std::vector<std::thread> consumers;
    for (int c = 0; c < 3; ++c)
        consumers.emplace_back ([&, c]
        {
            const int bit = 1 << c;
            for (int misses = 0; ! stop.load();)
            {
                if (p.testAndClearFlags (bit))
                {
                    ++seen[c];
                    misses = 0;
                }
                else
                {
                    idle (misses);
                }
            }
        });

    for (int i = 0; i < rounds; ++i)
    {
        for (int misses = 0; p.testChangeFlags (0x7);)
            idle (misses);
        p.setChangeFlags (0xffff);
    }
    for (int misses = 0; p.testChangeFlags (0x7);)
        idle (misses);
    stop = true;
    for (auto& t : consumers)
        t.join();

    for (int c = 0; c < 3; ++c)
        EXPECT_EQ (seen[c].load(), rounds);
    EXPECT_EQ (p.getChangeFlags(), 0xfff8);
}

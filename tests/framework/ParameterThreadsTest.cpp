#include "framework/Parameter.h"
#include "tests/support/TestSupport.h"

#include <atomic>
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

    std::vector<std::thread> consumers;
    for (int c = 0; c < 3; ++c)
        consumers.emplace_back ([&, c]
        {
            const int bit = 1 << c;
            // Yielding while there is nothing to take keeps the test quick on two cores, where the four
            // threads share them.
            while (! stop.load())
            {
                if (p.testAndClearFlags (bit))
                    ++seen[c];
                else
                    std::this_thread::yield();
            }
        });

    for (int i = 0; i < rounds; ++i)
    {
        while (p.testChangeFlags (0x7))
            std::this_thread::yield();
        p.setChangeFlags (0xffff);
    }
    while (p.testChangeFlags (0x7))
        std::this_thread::yield();
    stop = true;
    for (auto& t : consumers)
        t.join();

    for (int c = 0; c < 3; ++c)
        EXPECT_EQ (seen[c].load(), rounds);
    EXPECT_EQ (p.getChangeFlags(), 0xfff8);
}

// The editor's requests while a host audio thread holds the processor lock.
#include "framework/DataInterface.h"
#include "tests/framework/DataInterfaceFakes.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <thread>

using fakedata::TestExchange;

TEST (DataInterface, WhileTheAudioThreadHoldsTheLockItServesTheEditorsQueries)
{
    juce::CriticalSection lock;
    TestExchange exchange (lock);
    std::atomic<bool> stop { false }, holding { false };

    // A host audio thread: holds the processor lock for whole blocks and offers service once per sub-block.
    std::thread audio ([&] {
        while (! stop)
        {
            const juce::ScopedLock sl (lock);
            holding = true;
            for (int sub = 0; sub < 16 && ! stop; ++sub)
            {
                exchange.processPendingFromAudioThread();
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        }
    });

    while (! holding)
        std::this_thread::yield();

    int servedByAudio = 0;
    for (int round = 0; round < 200; ++round)
    {
        exchange.requestItem (round % 6);
        exchange.requestItem (30);
        exchange.sendRequests();
        exchange.pollReplies();
        EXPECT_TRUE (exchange.isItemFresh (round % 6)) << round;
        EXPECT_EQ ((int) exchange.getItemValue (30), 300);
        EXPECT_FALSE (exchange.hasPendingRequests());
        servedByAudio += exchange.servedOnThread != std::this_thread::get_id() ? 1 : 0;
    }
    stop = true;
    audio.join();

    EXPECT_GT (servedByAudio, 0);
    EXPECT_EQ (exchange.served[30].load(), 200) << "every request answered exactly once";
}

TEST (DataInterface, WhenTheAudioThreadNeverServesTheEditorServesAfterTheBlockEnds)
{
    juce::CriticalSection lock;
    TestExchange exchange (lock);
    std::atomic<bool> holding { false };

    std::thread audio ([&] {
        const juce::ScopedLock sl (lock);
        holding = true;
        std::this_thread::sleep_for (std::chrono::milliseconds (50)); // one long block, no sub-block service
    });
    while (! holding)
        std::this_thread::yield();

    exchange.requestItem (2);
    exchange.pollReplies();
    audio.join();

    EXPECT_EQ ((int) exchange.getItemValue (2), 20);
    EXPECT_EQ (exchange.served[2].load(), 1);
    EXPECT_EQ (exchange.servedOnThread, std::this_thread::get_id());
}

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

TEST (DataInterface, MarkedItemsAndCommandsNeverWaitForTheAudioThreadAndObjectsNeverComeFromIt)
{
    juce::CriticalSection lock;
    TestExchange exchange (lock);
    exchange.mark (2, DataInterface::Access::object);
    exchange.mark (3, DataInterface::Access::locksItself);
    exchange.markCommandLocksItself (13);
    std::atomic<bool> blockEnds { false }, holding { false };

    // One long block that offers service at every sub-block until the test lets it end.
    std::thread audio ([&] {
        const juce::ScopedLock sl (lock);
        holding = true;
        while (! blockEnds)
        {
            exchange.processPendingFromAudioThread();
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });
    struct Joiner
    {
        std::atomic<bool>& flag;
        std::thread& thread;
        ~Joiner()
        {
            flag = true;
            if (thread.joinable())
                thread.join();
        }
    } joiner { blockEnds, audio };
    while (! holding)
        std::this_thread::yield();

    exchange.sendValue (13, true);
    EXPECT_EQ (exchange.lastCommandIndex, 13);
    EXPECT_FALSE (exchange.commandCouldLock) << "carried out while the audio thread held the lock";

    exchange.requestItem (2);
    exchange.requestItem (3);
    exchange.requestItem (5);
    exchange.sendRequests();
    exchange.pollReplies();
    EXPECT_TRUE (exchange.isItemFresh (3));
    EXPECT_TRUE (exchange.servedWhileLockBusy[3]) << "answered without the processor lock";
    EXPECT_TRUE (exchange.isItemFresh (5)) << "a plain item comes from the audio thread";
    EXPECT_EQ ((int) exchange.getItemValue (5), 50);
    EXPECT_EQ (exchange.served[2].load(), 0) << "an object is never made on the audio thread";
    EXPECT_FALSE (exchange.isItemFresh (2));
    EXPECT_TRUE (exchange.fetchItem (3));

    blockEnds = true;
    audio.join();

    exchange.pollReplies();
    EXPECT_TRUE (exchange.isItemFresh (2)) << "the object is answered once the lock is free";
    EXPECT_TRUE (exchange.getItemValue (2).isObject());
    EXPECT_FALSE (exchange.servedWhileLockBusy[2]);
    EXPECT_FALSE (exchange.hasPendingRequests());
}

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

    // The audio thread re-takes the lock at once after each block, so the editor mostly finds it held; but a
    // loaded machine may keep the audio thread off the processor just after it let go, and the editor then
    // serves every round itself. It goes on past 200 rounds (5 s at most) until the audio thread served.
    int servedByAudio = 0;
    int rounds = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    for (int round = 0; round < 200 || (servedByAudio == 0 && std::chrono::steady_clock::now() < giveUp); ++round)
    {
        ++rounds;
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
    EXPECT_EQ (exchange.served[30].load(), rounds) << "every request answered exactly once";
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
    // One long block that offers service at every sub-block until the editor is done. Should the audio
    // thread miss the editor's 10 ms (a loaded machine may hold it off that long), the editor waits for the
    // block to end (2 s at most here) and serves everything itself: that attempt proves nothing and is
    // repeated with a fresh exchange.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        juce::CriticalSection lock;
        TestExchange exchange (lock);
        exchange.mark (2, DataInterface::Access::object);
        exchange.mark (3, DataInterface::Access::locksItself);
        exchange.markCommandLocksItself (13);
        std::atomic<bool> editorDone { false }, holding { false }, heldThroughout { false };

        std::thread audio ([&] {
            const juce::ScopedLock sl (lock);
            holding = true;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (2);
            while (! editorDone && std::chrono::steady_clock::now() < giveUp)
            {
                exchange.processPendingFromAudioThread();
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
            heldThroughout = editorDone.load();
        });
        while (! holding)
            std::this_thread::yield();

        exchange.sendValue (13, true);
        const bool commandWithoutLock = ! exchange.commandCouldLock;
        exchange.requestItem (2);
        exchange.requestItem (3);
        exchange.requestItem (5);
        exchange.sendRequests();
        exchange.pollReplies();
        const bool fetched = exchange.fetchItem (3);
        editorDone = true;
        audio.join();
        if (! heldThroughout)
            continue;

        EXPECT_EQ (exchange.lastCommandIndex, 13);
        EXPECT_TRUE (commandWithoutLock) << "carried out while the audio thread held the lock";
        EXPECT_TRUE (exchange.isItemFresh (3));
        EXPECT_TRUE (exchange.servedWhileLockBusy[3]) << "answered without the processor lock";
        EXPECT_TRUE (fetched);
        EXPECT_TRUE (exchange.isItemFresh (5)) << "a plain item comes from the audio thread";
        EXPECT_EQ ((int) exchange.getItemValue (5), 50);
        EXPECT_EQ (exchange.served[2].load(), 0) << "an object is never made on the audio thread";
        EXPECT_FALSE (exchange.isItemFresh (2));

        exchange.pollReplies();
        EXPECT_TRUE (exchange.isItemFresh (2)) << "the object is answered once the lock is free";
        EXPECT_TRUE (exchange.getItemValue (2).isObject());
        EXPECT_FALSE (exchange.servedWhileLockBusy[2]);
        EXPECT_FALSE (exchange.hasPendingRequests());
        return;
    }
    FAIL() << "the audio thread never took the editor's requests in time";
}

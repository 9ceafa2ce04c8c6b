// The editor's requests while a host audio thread runs blocks under the processor lock: the audio thread alone
// answers the plain queries, and it never waits for the editor.
#include "framework/DataInterface.h"
#include "tests/framework/DataInterfaceFakes.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockWaitCounter.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <thread>

using fakedata::TestExchange;

namespace
{
using Clock = std::chrono::steady_clock;

/** A host's audio thread: takes the processor lock for each block, as JUCE's wrappers do, and offers the
    exchange its service once per sub-block. Counts what it waited for and allocated while doing either. */
class FakeAudioThread
{
public:
    FakeAudioThread (TestExchange& e, juce::CriticalSection& l, int subBlocksPerBlock, bool serve = true)
        : exchange (e), lock (l), subBlocks (subBlocksPerBlock), serving (serve)
    {
        thread = std::thread ([this] { run(); });
        while (blocks.load() == 0 && ! inBlock.load())
            std::this_thread::yield();
    }

    ~FakeAudioThread() { stop(); }

    void stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
    }

    void startServing() { serving = true; }

    std::atomic<bool> inBlock { false };
    std::atomic<int> blocks { 0 };
    std::size_t waits = 0, heapOperations = 0;
    std::string whereItWaited;

private:
    void run()
    {
        ScopedLockWaitCount countWaits;
        ScopedAllocationCount countHeap;
        while (! stopping)
        {
            {
                const juce::ScopedLock sl (lock);
                inBlock = true;
                exchange.audioInBlock = true;
                for (int sub = 0; sub < subBlocks && ! stopping; ++sub)
                {
                    // A sub-block's work, without sleeping (a sleep would count as a wait).
                    const auto end = Clock::now() + std::chrono::microseconds (100);
                    while (Clock::now() < end) {}
                    if (serving)
                        exchange.processPendingFromAudioThread();
                }
                inBlock = false;
                exchange.audioInBlock = false;
            }
            ++blocks;
            // The rest of the host's period.
            {
                const auto end = Clock::now() + std::chrono::microseconds (300);
                while (Clock::now() < end) {}
            }
        }
        waits = countWaits.get();
        whereItWaited = countWaits.describe();
        heapOperations = countHeap.get();
    }

    TestExchange& exchange;
    juce::CriticalSection& lock;
    const int subBlocks;
    std::atomic<bool> serving;
    std::atomic<bool> stopping { false };
    std::thread thread;
};
}

TEST (DataInterface, WhileTheHostMayProcessOnlyTheAudioThreadAnswersAndItNeverWaits)
{
    juce::CriticalSection lock;
    TestExchange exchange (lock);
    exchange.audioMayRun = true;
    FakeAudioThread audio (exchange, lock, 16);

    const auto editor = std::this_thread::get_id();
    int servedByEditor = 0;
    const int rounds = 200;
    for (int round = 0; round < rounds; ++round)
    {
        exchange.requestItem (round % 6);
        exchange.requestItem (30);
        exchange.sendRequests();
        exchange.pollReplies();
        // On a loaded machine the audio thread may miss the editor's waits: its answers then come with a
        // later poll, never from the editor.
        const auto giveUp = Clock::now() + std::chrono::seconds (10);
        while (! (exchange.isItemFresh (round % 6) && exchange.isItemFresh (30)) && Clock::now() < giveUp)
            exchange.pollReplies();
        EXPECT_TRUE (exchange.isItemFresh (round % 6)) << round;
        EXPECT_EQ ((int) exchange.getItemValue (30), 300);
        servedByEditor += exchange.servedOnThread.load() == editor ? 1 : 0;
    }
    audio.stop();

    EXPECT_EQ (servedByEditor, 0);
    EXPECT_EQ (exchange.served[30].load(), rounds) << "every request answered exactly once";
    if (ScopedLockWaitCount::isAvailable())
    {
        EXPECT_EQ (audio.waits, 0u) << audio.whereItWaited;
    }
    if (ScopedAllocationCount::isAvailable())
    {
        EXPECT_EQ (audio.heapOperations, 0u);
    }
}

TEST (DataInterface, AQueryTheAudioThreadHasNotTakenWaitsForItNotForTheBlock)
{
    juce::CriticalSection lock;
    TestExchange exchange (lock);
    exchange.audioMayRun = true;

    // One long block that serves nothing at first: the editor neither waits for it to end nor answers
    // itself; the answer comes with the poll after the audio thread took the request.
    FakeAudioThread audio (exchange, lock, 1000000, false);
    exchange.requestItem (2);
    exchange.pollReplies();
    EXPECT_EQ (audio.blocks.load(), 0) << "the editor waited for the block to end";
    EXPECT_FALSE (exchange.isItemFresh (2));
    EXPECT_TRUE (exchange.hasPendingRequests());
    EXPECT_EQ (exchange.served[2].load(), 0);

    audio.startServing();
    const auto giveUp = Clock::now() + std::chrono::seconds (10);
    while (! exchange.isItemFresh (2) && Clock::now() < giveUp)
        exchange.pollReplies();
    audio.stop();
    EXPECT_EQ ((int) exchange.getItemValue (2), 20);
    EXPECT_EQ (exchange.served[2].load(), 1);
    EXPECT_NE (exchange.servedOnThread.load(), std::this_thread::get_id());
}

TEST (DataInterface, ABusyExchangeLockMakesTheAudioThreadSkipItsServiceNotWait)
{
    juce::CriticalSection lock;
    TestExchange exchange (lock);
    exchange.audioMayRun = true;
    exchange.requestItem (4);

    std::size_t waits = 0;
    const auto serveOnAnotherThread = [&] {
        std::thread audio ([&] {
            ScopedLockWaitCount count;
            exchange.processPendingFromAudioThread();
            waits += count.get();
        });
        audio.join();
    };

    {
        const juce::ScopedLock el (exchange.getExchangeLock());
        serveOnAnotherThread();
        EXPECT_EQ (exchange.served[4].load(), 0) << "served while the editor held the exchange";
    }
    serveOnAnotherThread();
    EXPECT_EQ (exchange.served[4].load(), 1) << "the next sub-block serves";
    if (ScopedLockWaitCount::isAvailable())
    {
        EXPECT_EQ (waits, 0u);
    }

    exchange.pollReplies();
    EXPECT_EQ ((int) exchange.getItemValue (4), 40);
}

TEST (DataInterface, MarkedItemsCommandsAndObjectsAreServedWhileTheAudioThreadHoldsTheProcessorLock)
{
    juce::CriticalSection lock;
    TestExchange exchange (lock);
    exchange.audioMayRun = true;
    exchange.mark (2, DataInterface::Access::object);
    exchange.mark (3, DataInterface::Access::locksItself);
    exchange.markCommandLocksItself (13);
    FakeAudioThread audio (exchange, lock, 1000000); // one block, the processor lock held throughout

    exchange.sendValue (13, true);
    EXPECT_EQ (exchange.lastCommandIndex, 13);
    EXPECT_FALSE (exchange.commandCouldLock) << "carried out while the audio thread held the lock";

    exchange.requestItem (2);
    exchange.requestItem (3);
    exchange.requestItem (5);
    exchange.sendRequests();
    const auto giveUp = Clock::now() + std::chrono::seconds (10);
    while (! (exchange.isItemFresh (2) && exchange.isItemFresh (3) && exchange.isItemFresh (5)) && Clock::now() < giveUp)
        exchange.pollReplies();
    EXPECT_TRUE (exchange.fetchItem (3));
    EXPECT_TRUE (exchange.fetchItem (2));
    EXPECT_TRUE (audio.inBlock.load());
    audio.stop();

    EXPECT_TRUE (exchange.isItemFresh (3));
    EXPECT_TRUE (exchange.servedWhileLockBusy[3]) << "answered without the processor lock";
    EXPECT_TRUE (exchange.getItemValue (2).isObject()) << "the object is answered while the block runs";
    EXPECT_TRUE (exchange.servedWhileLockBusy[2]);
    EXPECT_EQ ((int) exchange.getItemValue (5), 50) << "a plain item comes from the audio thread";
    EXPECT_FALSE (exchange.hasPendingRequests());
}

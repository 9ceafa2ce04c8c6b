#include "framework/DataInterface.h"
#include "tests/support/TestSupport.h"

#include <thread>

namespace
{
// Answers item i with i * 10 (item 7 never answers) and records commands.
struct TestExchange : DataInterface
{
    explicit TestExchange (juce::CriticalSection& l) : DataInterface (l, {}) {}

    juce::var getItem (int index) override
    {
        ++served[(size_t) index];
        servedOnThread = std::this_thread::get_id();
        return index == 7 ? juce::var() : juce::var (index * 10);
    }

    void setItem (int index, const juce::var& value) override
    {
        lastCommandIndex = index;
        lastCommandValue = value;
    }

    std::array<std::atomic<int>, numItems> served {};
    std::thread::id servedOnThread;
    int lastCommandIndex = -1;
    juce::var lastCommandValue;
};

struct QueueTransport : DataTransport
{
    bool send (int tag, const juce::var& message) override
    {
        if (refuse)
            return false;
        sent.push_back ({ tag, message });
        return true;
    }

    bool receive (int& tag, juce::var& message) override
    {
        if (inbox.empty())
            return false;
        tag = inbox.front().first;
        message = inbox.front().second;
        inbox.erase (inbox.begin());
        return true;
    }

    bool refuse = false;
    std::vector<std::pair<int, juce::var>> sent, inbox;
};

juce::var array (std::initializer_list<juce::var> values) { return juce::var (juce::Array<juce::var> (values)); }
}

TEST (DataInterface, LocalQueryWithoutAudioIsServedAtOnceUnderTheLock)
{
    juce::CriticalSection lock;
    TestExchange exchange (lock);

    EXPECT_EQ (exchange.requestItem (3), 0);
    EXPECT_EQ (exchange.requestItem (3), 1) << "a second request before the answer reports the first";
    EXPECT_EQ (exchange.requestItem (7), 0);
    EXPECT_TRUE (exchange.sendRequests());
    EXPECT_TRUE (exchange.pollReplies());

    EXPECT_EQ (exchange.served[3].load(), 1) << "two requests, one answer";
    EXPECT_TRUE (exchange.isItemFresh (3));
    EXPECT_EQ ((int) exchange.getItemValue (3), 30);
    EXPECT_FALSE (exchange.isItemFresh (7)) << "a void answer is no answer";
    EXPECT_TRUE (exchange.getItemValue (7).isVoid());
    EXPECT_FALSE (exchange.hasPendingRequests()) << "the void answer still consumed the request";

    exchange.sendRequests();
    EXPECT_FALSE (exchange.isItemFresh (3)) << "sendRequests clears every fresh bit";
}

TEST (DataInterface, CommandsAndFetchRunUnderTheLock)
{
    juce::CriticalSection lock;
    TestExchange exchange (lock);

    exchange.sendValue (4, "go");
    EXPECT_EQ (exchange.lastCommandIndex, 4);
    EXPECT_EQ (exchange.lastCommandValue.toString(), "go");

    EXPECT_TRUE (exchange.fetchItem (5));
    EXPECT_EQ ((int) exchange.getItemValue (5), 50);
    EXPECT_FALSE (exchange.fetchItem (7));
    EXPECT_FALSE (exchange.fetchItem (35));
    EXPECT_EQ (exchange.requestItem (-1), 0);
}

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

TEST (DataInterface, RemoteMessagesAreCheckedBeforeTheyAreCarriedOut)
{
    juce::CriticalSection lock;
    TestExchange exchange (lock);

    struct Case { const char* what; int tag; juce::var message; bool handled; int commandIndex; };
    const Case cases[] = {
        { "control", DataInterface::tagControl, array ({ 6, 1.5 }), true, 6 },
        { "control with three elements", DataInterface::tagControl, array ({ 6, 1, 2 }), false, -1 },
        { "control with a text index", DataInterface::tagControl, array ({ "6", 1 }), false, -1 },
        { "control with an index out of range", DataInterface::tagControl, array ({ 99, 1 }), true, -1 },
        { "unknown tag", 0x41424344, array ({ 6, 1 }), false, -1 },
        { "request that is not an array", DataInterface::tagRequest, juce::var (3), false, -1 },
    };

    for (auto& c : cases)
    {
        exchange.lastCommandIndex = -1;
        int tag = c.tag;
        auto message = c.message;
        EXPECT_EQ (exchange.handleMessage (tag, message), c.handled) << c.what;
        EXPECT_EQ (exchange.lastCommandIndex, c.commandIndex) << c.what;
    }

    int tag = DataInterface::tagRequest;
    auto message = array ({ 3, "text", 5, 1234 });
    ASSERT_TRUE (exchange.handleMessage (tag, message));
    EXPECT_EQ (tag, DataInterface::tagReply);
    EXPECT_EQ (juce::JSON::toString (message, true), "[3, 30, 5, 50]");
}

TEST (DataInterface, RemoteRepliesOnlyAnswerPendingItems)
{
    juce::CriticalSection lock;
    TestExchange exchange (lock);
    QueueTransport transport;
    exchange.setRemote (&transport);

    exchange.requestItem (1);
    exchange.requestItem (4);
    ASSERT_TRUE (exchange.sendRequests());
    ASSERT_EQ (transport.sent.size(), 1u);
    EXPECT_EQ (transport.sent[0].first, DataInterface::tagRequest);
    EXPECT_EQ (juce::JSON::toString (transport.sent[0].second, true), "[1, 4]");

    transport.inbox.push_back ({ DataInterface::tagReply, array ({ 1, "one", 2, "not pending", 40, "out of range", "4", "text index", 4 }) });
    EXPECT_TRUE (exchange.pollReplies());
    EXPECT_EQ (exchange.getItemValue (1).toString(), "one");
    EXPECT_FALSE (exchange.isItemFresh (2));
    EXPECT_FALSE (exchange.isItemFresh (4)) << "the trailing half pair is not applied";
    EXPECT_TRUE (exchange.hasPendingRequests());
    EXPECT_FALSE (exchange.pollReplies()) << "nothing waiting";

    transport.refuse = true;
    exchange.sendValue (3, 1); // dropped after its retries, without notice
    EXPECT_EQ (exchange.lastCommandIndex, -1);
    exchange.setRemote (nullptr);
}

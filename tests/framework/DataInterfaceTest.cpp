/*
 * Drives a TestExchange from a single thread, first answering its own requests and then with a
 * transport attached. Locally, requestItem marks an item, sendRequests and pollReplies bring the
 * answer, and getItemValue reads it. With a transport, sendRequests packs the pending items into
 * one message, and handleMessage does the answering end's work on such a message. audioMayRun
 * stays false throughout, so answers need no audio thread.
 */
#include "framework/DataInterface.h"
#include "tests/framework/DataInterfaceFakes.h"
#include "tests/support/TestSupport.h"

namespace
{
using fakedata::TestExchange;

// Plays the connection to the other end: send keeps what goes out, and receive hands out the inbox
// front first and returns false once it is empty. With refuse set, send fails and records nothing.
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
    // Item 35 would be answered with 350 if it reached answerItem, so false means the index was
    // turned away before that.
    EXPECT_FALSE (exchange.fetchItem (35));
    EXPECT_EQ (exchange.requestItem (-1), 0);
}

TEST (DataInterface, RemoteMessagesAreCheckedBeforeTheyAreCarriedOut)
{
    juce::CriticalSection lock;
    TestExchange exchange (lock);

    struct Case { const char* what; int tag; juce::var message; bool handled; int commandIndex; };
    // The handled column tells whether the message had an accepted form, not whether a command
    // ran: index 99 counts as handled, yet setItem is not called for it.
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
        // handleMessage writes its reply into the tag and message it is given, so each case passes
        // copies.
        int tag = c.tag;
        auto message = c.message;
        EXPECT_EQ (exchange.handleMessage (tag, message), c.handled) << c.what;
        EXPECT_EQ (exchange.lastCommandIndex, c.commandIndex) << c.what;
    }

    int tag = DataInterface::tagRequest;
    // Each element is an item index: 3 and 5 become the pairs 3, 30 and 5, 50, while the text and
    // the out-of-range 1234 are left out.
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

    // Read as pairs of index and value: only 1 is applied, since 2 was not requested, 40 is out of
    // range, "4" is a text and the last 4 has no value. Item 4 therefore stays pending.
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
    // The transport is declared after the exchange and so destroyed first; detaching it keeps the
    // exchange from holding a dangling pointer.
    exchange.setRemote (nullptr);
}

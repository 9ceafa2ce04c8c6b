// The URL loader and the update check against a loopback HTTP server: outcomes, time-outs, refused
// redirects and bodies, incomplete, dripped and garbled answers, and closing mid-request.

#include "editor/AsyncUrl.h"
#include "editor/UpdateCheck.h"
#include "tests/framework/StateFilesFixture.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"

#include <juce_events/juce_events.h>

using testsupport::LoopbackHttpServer;

namespace
{
    /** Records "finished <text>" or "failed <status>", the latter followed by " (<reason>)" when the
        loader gave one. */
    struct Recorder : AsyncUrl::Listener
    {
        void urlFinished (AsyncUrl*, const juce::String& t) override { events.add ("finished " + t); }
        void urlFailed (AsyncUrl* loader, const juce::String& s) override
        {
            // The reason is read from the loader inside the callback, while the failed request is
            // still its latest one.
            const auto reason = loader->getFailureReason();
            events.add ("failed " + s + (reason.isNotEmpty() ? " (" + reason + ")" : juce::String()));
        }
        juce::StringArray events;
    };

    /** Pumps messages until the recorder heard something or the limit passed. */
    bool waitFor (Recorder& r, int limitMs = 8000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
        // The results reach the listener through the message loop, so waiting has to pump it.
        // Short slices of 10 ms let the wait end soon after the first event.
        while (r.events.isEmpty() && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return ! r.events.isEmpty();
    }

    struct AsyncUrlTest : testsupport::GuiTest
    {
        // A request can outlive its loader on a background thread. Waiting here keeps one test's
        // request from running on into the next, where it would disturb the count of running
        // requests.
        void TearDown() override { EXPECT_TRUE (AsyncUrl::waitForRunningRequests (8000)); }
    };
}

TEST_F (AsyncUrlTest, RepliesEndInFinishedOrFailedWithTheStatus)
{
    // One byte over the limit, the smallest body that must be refused for its length.
    const std::string big (AsyncUrl::maxBodyBytes + 1, '1');
    struct Case
    {
        std::string response;
        // The expected text names both the outcome and the status. An error status fails without a
        // reason, while a 2xx answer that is refused carries one.
        const char* expected;
    } cases[] = {
        { LoopbackHttpServer::reply (200, "1.0.6"), "finished 1.0.6" },
        { LoopbackHttpServer::reply (404, "<html><body>Not found</body></html>"), "failed 404" },
        { LoopbackHttpServer::reply (200, ""), "failed 200 (the server sent an empty answer)" },
        { LoopbackHttpServer::reply (204, ""), "failed 204 (the server sent an empty answer)" },
        { LoopbackHttpServer::reply (200, big), "failed 200 (the answer is too long)" },
        // A plain-HTTP redirect is not followed.
        { LoopbackHttpServer::reply (302, "", "Location: http://127.0.0.1:1/x\r\n"), "failed 302" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        LoopbackHttpServer server ([&] (const juce::String&) { return c.response; });
        // The recorder is declared before the loader and so outlives it, which keeps the listener
        // pointer valid for the loader's whole life.
        Recorder recorder;
        AsyncUrl loader;
        // Plain HTTP to the loopback address is refused unless this is set, and it has to be set
        // before start.
        loader.setAllowLoopbackHttp (true);
        loader.addListener (&recorder);
        loader.start (juce::URL (server.base() + "/v"));
        ASSERT_TRUE (waitFor (recorder));
        // Comparing the whole list also shows that the listener was told exactly once so far.
        EXPECT_EQ (recorder.events, juce::StringArray (c.expected));
        EXPECT_FALSE (loader.isBusy());
    }
}

TEST_F (AsyncUrlTest, IncompleteDrippedOrGarbledAnswersAreRefusedWithAReason)
{
    using Response = LoopbackHttpServer::Response;
    using Then = Response::Then;
    // Builds a 200 header that declares the given body length. With -1 no length is declared, so
    // the body ends when the connection closes.
    const auto head = [] (long long declared) { return LoopbackHttpServer::head (200, declared); };
    // More than 4000 header bytes at 200 bytes per second need over 20 s, far beyond that case's
    // deadline of 1.5 s.
    const std::string padding = "X-Padding: " + std::string (4000, 'a') + "\r\n";
    struct Case
    {
        const char* name;
        // The cut-short cases declare 6 bytes and send the 5 of "1.0.1". Whether the server then
        // closes, holds or resets the connection decides which path in the loader notices.
        Response response;
        // Limits the whole request. Cases that are meant to fail for another reason get 20 s, so
        // that the deadline cannot end them first.
        int deadlineMs;
        const char* expected;
        int timeoutMs = 1000; // the stall rule's time
    } cases[] = {
        { "closed before its declared length", { head (6) + "1.0.1" }, 20000, "failed 200 (the answer was cut short)" },
        { "stalled before its declared length", { head (6) + "1.0.1", {}, 1, Then::hold }, 20000,
          "failed 200 (the answer was cut short)" },
        { "reset mid-body", { head (-1) + "1.0.1", {}, 1, Then::reset }, 20000, "failed 200 (the connection broke off)" },
        // The drips meet the deadline before the stall rule (10 s) could: the deadline alone bounds them.
        { "body dripped at 1 byte/s", { head (6), "1.0.10", 1 }, 1500, "failed 200 (the server took too long to answer)",
          10000 },
        // Faster than the stall rule's 100 bytes/s: only the deadline ends it.
        { "headers dripped at 200 bytes/s", { "", LoopbackHttpServer::head (200, 6, padding) + "1.0.6", 200 }, 1500,
          "failed 0 (the server took too long to answer)", 10000 },
        { "an invalid byte", { LoopbackHttpServer::reply (200, "1.0.\xff") }, 20000, "failed 200 (the answer is not text)" },
        { "an overlong form of '.'", { LoopbackHttpServer::reply (200, "1.0\xc0\xae" "6") }, 20000,
          "failed 200 (the answer is not text)" },
        { "a sequence cut at the end", { LoopbackHttpServer::reply (200, "1.0.6\xe2\x82") }, 20000,
          "failed 200 (the answer is not text)" },
        { "a NUL character", { LoopbackHttpServer::reply (200, std::string ("1.0.6\0", 6)) }, 20000,
          "failed 200 (the answer is not text)" },
        { "an encoded surrogate", { LoopbackHttpServer::reply (200, "1.0.6\xed\xa0\x80") }, 20000,
          "failed 200 (the answer is not text)" },
        // Whole answers in valid UTF-8 pass, whatever they say.
        { "valid multi-byte text", { LoopbackHttpServer::reply (200, "v\xc3\xa9rsion \xf0\x9f\x8e\xb5") }, 20000,
          "finished v\xc3\xa9rsion \xf0\x9f\x8e\xb5" },
        { "a body without a declared length", { head (-1) + "1.0.6" }, 20000, "finished 1.0.6" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoopbackHttpServer server ([&] (const juce::String&) { return c.response; });
        Recorder recorder;
        AsyncUrl loader;
        loader.setAllowLoopbackHttp (true);
        loader.setTimeoutMs (c.timeoutMs);
        // Two limits work side by side: the time-out ends a transfer that stalls, the deadline
        // ends one that keeps moving but takes too long overall. A slow drip is the case that
        // needs the second.
        loader.setDeadlineMs (c.deadlineMs);
        loader.addListener (&recorder);
        loader.start (juce::URL (server.base() + "/v"));
        ASSERT_TRUE (waitFor (recorder));
        // Joining the events makes a surplus one visible as text after a "|". The expected string
        // is decoded as UTF-8 because one case holds multi-byte characters.
        EXPECT_EQ (recorder.events.joinIntoString ("|"), juce::String::fromUTF8 (c.expected));
        if (recorder.events[0].startsWith ("failed"))
        {
            // The bytes received before the failure must not be readable either, or a caller could
            // take "1.0.1" for a whole version.
            EXPECT_TRUE (loader.getText().isEmpty()) << "refused with a message, nothing of the part handed on";
        }
        // Lets go of a connection the server may still hold, as in the stalled case, before the
        // server is destroyed.
        server.release();
    }
}

TEST_F (AsyncUrlTest, ASilentServerFailsAfterTheTimeOut)
{
    // An empty string from the handler makes the server accept the request and send nothing back.
    LoopbackHttpServer server ([] (const juce::String&) { return std::string(); });
    Recorder recorder;
    AsyncUrl loader;
    loader.setAllowLoopbackHttp (true);
    loader.setTimeoutMs (1000);
    loader.addListener (&recorder);
    loader.start (juce::URL (server.base() + "/v"));
    ASSERT_TRUE (waitFor (recorder, 8000));
    // No status line ever arrived, so the status is 0, and for this time-out the loader gives no
    // reason.
    EXPECT_EQ (recorder.events, juce::StringArray ("failed 0"));
}

TEST_F (AsyncUrlTest, ClosingMidRequestReturnsAtOnceAndTellsNobody)
{
    LoopbackHttpServer server ([] (const juce::String&) { return std::string(); });
    Recorder recorder;
    {
        AsyncUrl loader;
        loader.setAllowLoopbackHttp (true);
        loader.addListener (&recorder);
        loader.start (juce::URL (server.base() + "/v"));
        // Without this wait the loader could be destroyed before its request went out, and the
        // test would not cover closing in the middle of one.
        while (server.getRequestCount() == 0)
            juce::Thread::sleep (5);
    } // the server still holds the connection: the destructor did not wait for an answer
    EXPECT_EQ (AsyncUrl::getRunningRequestCount(), 1); // still running: detached, not waited for
    // The order matters: first free the server, then wait for the detached request to end, then
    // pump the queue. Only after that is an empty list proof that no late message reaches the
    // listener.
    server.release();
    EXPECT_TRUE (AsyncUrl::waitForRunningRequests (8000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (recorder.events.isEmpty());
}

TEST_F (AsyncUrlTest, ASecondStartWhileBusyIsIgnored)
{
    juce::WaitableEvent go;
    LoopbackHttpServer server ([&] (const juce::String& target) {
        // Holds the first answer back until the second start has been made. If the answer came at
        // once, the loader might be idle again by then and would rightly accept the second
        // request.
        go.wait (5000);
        // The body repeats the requested path, so the recorded event tells which of the two
        // requests was answered.
        return LoopbackHttpServer::reply (200, target.toStdString());
    });
    Recorder recorder;
    AsyncUrl loader;
    loader.setAllowLoopbackHttp (true);
    loader.addListener (&recorder);
    loader.start (juce::URL (server.base() + "/first"));
    loader.start (juce::URL (server.base() + "/second"));
    go.signal();
    ASSERT_TRUE (waitFor (recorder));
    // Gives a wrongly accepted second request time to reach the server before the count is
    // checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (server.getRequestCount(), 1);
    EXPECT_EQ (recorder.events, juce::StringArray ("finished /first"));
}

TEST_F (AsyncUrlTest, RefusedAddressesFailWithoutAConnection)
{
    Recorder recorder;
    AsyncUrl loader;
    loader.addListener (&recorder);
    loader.start (juce::URL ("http://127.0.0.1:1/v")); // loopback HTTP not allowed here
    // The refusal is also reported through the listener and not by start itself, so callers handle
    // one path for all failures.
    ASSERT_TRUE (waitFor (recorder));
    EXPECT_EQ (recorder.events, juce::StringArray ("failed 0"));
}

TEST_F (AsyncUrlTest, UpdateCheckStoresTheServersAnswer)
{
    // Removes settings left by an earlier run, which could otherwise be read back as the result of
    // this check. The inner scope then destroys the state manager before the files are removed
    // again.
    statefiles::StateFiles::clean();
    {
        ParamStateManager state (statefiles::makeProduct(), statefiles::confName);
        LoopbackHttpServer server ([] (const juce::String&) { return LoopbackHttpServer::reply (200, "1.0.6\n"); });
        // The clock is passed in as a function, so the stored time is a fixed value that can be
        // compared exactly.
        UpdateCheck check (state, [] { return (juce::int64) 1'000'000; });
        check.setBaseUrl (server.base());
        check.getLoader().setAllowLoopbackHttp (true);
        juce::StringArray statuses;
        // The brackets make an empty status, which stands for success here, visible as "[]" and
        // distinct from no call at all.
        check.onStatus = [&] (const juce::String& e) { statuses.add ("[" + e + "]"); };
        check.startUpdateCheck();
        // At most 800 rounds of 10 ms, so about 8 s, before the checks below fail.
        for (int i = 0; i < 800 && statuses.isEmpty(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        // The spaces in the product name have to arrive percent-encoded.
        EXPECT_EQ (server.getLastTarget(), "/api/version.php?p=VEK%20Sulcato%20ZAN");
        EXPECT_EQ (statuses, juce::StringArray ("[]"));
        EXPECT_TRUE (check.isUpdateAvailable());
        // The server's answer ends in a newline, which must be gone both here and in the stored
        // setting.
        EXPECT_EQ (check.getLatestVersion(), "1.0.6");
        juce::String stored, time;
        state.getSetting ("last_update_check", "version", stored);
        state.getSetting ("last_update_check", "time", time);
        EXPECT_EQ (stored, "1.0.6");
        EXPECT_EQ (time, "1000000");
    }
    statefiles::StateFiles::clean();
}

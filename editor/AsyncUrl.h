#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

/** Fetches the short text behind one URL on a background thread and hands the result to its listeners on
    the message thread. Never blocks the message thread or the host: connections and reads time out, the
    body is read in small pieces that check an abort flag, and a request still running when the loader goes
    is left to finish on its own (it shares its state with the thread) with its result dropped.

    Only a whole answer counts: an empty body, a body shorter than its declared length, a connection that
    breaks off, a body that is not UTF-8 text and a request still unanswered at its overall deadline (20 s
    unless set) all fail with a reason (`getFailureReason`), and their partial text reaches nobody.

    Only HTTPS, plus plain HTTP to 127.0.0.1 when allowed (tests). Redirects are not followed by the network
    layer: a `Location` is followed only to another HTTPS address, at most 5 times.

    One request at a time: `start` while a request runs does nothing. Message thread, except the worker. */
class AsyncUrl : public juce::ChangeBroadcaster
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** The request gave a non-empty body with a status below 400. */
        virtual void urlFinished (AsyncUrl*, const juce::String& /*text*/) {}
        /** Anything else; statusText is the HTTP status in decimal ("0" when no connection was made). */
        virtual void urlFailed (AsyncUrl*, const juce::String& /*statusText*/) {}
        /** Progress of sending request data; a GET sends none, so it is not called today. */
        virtual void urlProgress (AsyncUrl*, float /*proportion*/) {}
    };

    /** Bodies longer than this are refused: the loader fetches version texts, not pages. */
    static constexpr int maxBodyBytes = 1024;
    static constexpr int maxRedirects = 5;
    static constexpr int defaultTimeoutMs = 10000;
    /** The whole request, redirects included: a server that drips faster than the stall rule allows
        (headers included) is cut off here. */
    static constexpr int defaultDeadlineMs = 20000;

    /** Why a request failed, shown to the user after the status; empty for plain HTTP outcomes (a status of
        400 or above, a redirect that is not followed, no connection). */
    struct Reasons
    {
        static constexpr const char* empty = "the server sent an empty answer";
        static constexpr const char* cutShort = "the answer was cut short";
        static constexpr const char* brokenOff = "the connection broke off";
        static constexpr const char* tooLong = "the answer is too long";
        static constexpr const char* notText = "the answer is not text";
        static constexpr const char* tooSlow = "the server took too long to answer";
    };

    AsyncUrl();
    ~AsyncUrl() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Starts a request unless one is running; clears the previous text and status first. A refused
        address (wrong scheme or host) fails at once, asynchronously, with status 0. */
    void start (const juce::URL& url);

    /** True from `start` until the listeners were told (or the result was dropped). */
    bool isBusy() const { return current != nullptr; }

    /** Stops waiting for the running request: it ends in the background and tells nobody. */
    void abandon();

    int getStatusCode() const { return statusCode; }
    const juce::String& getText() const { return text; }
    /** One of `Reasons` when the last request failed for one; empty otherwise (also while it runs). */
    const juce::String& getFailureReason() const { return failureReason; }
    const juce::URL& getUrl() const { return url; }

    /** Connect and stall time-out in milliseconds (at least 1000: the network layer counts whole seconds). */
    void setTimeoutMs (int ms) { timeoutMs = juce::jmax (1000, ms); }
    /** Overall deadline of a request in milliseconds (at least 100). */
    void setDeadlineMs (int ms) { deadlineMs = juce::jmax (100, ms); }
    /** Lets plain HTTP to 127.0.0.1 through; for tests against a loopback server. */
    void setAllowLoopbackHttp (bool allow) { allowLoopbackHttp = allow; }

    /** Whether an address may be fetched (HTTPS, or loopback HTTP when allowed). */
    static bool isAllowedAddress (const juce::URL& url, bool allowLoopbackHttp);

    /** Requests whose threads are still running, in the whole process (tests wait for them). */
    static int getRunningRequestCount();
    /** Waits until no request thread runs, at most timeoutMs; true when none runs. */
    static bool waitForRunningRequests (int timeoutMs);

    struct Request;

private:
    void deliver (const std::shared_ptr<Request>& request);

    juce::Array<Listener*> listeners;
    juce::URL url;
    juce::String text, failureReason;
    int statusCode = 0;
    int timeoutMs = defaultTimeoutMs;
    int deadlineMs = defaultDeadlineMs;
    bool allowLoopbackHttp = false;
    std::shared_ptr<Request> current;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AsyncUrl)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsyncUrl)
};

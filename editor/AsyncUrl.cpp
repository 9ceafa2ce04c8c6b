#include "editor/AsyncUrl.h"

#include "framework/OutsideText.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

struct AsyncUrl::Request
{
    juce::URL url;
    int timeoutMs = defaultTimeoutMs;
    int deadlineMs = defaultDeadlineMs;
    bool allowLoopbackHttp = false;
    juce::WeakReference<AsyncUrl> owner;

    std::atomic<bool> aborted { false };
    /** Set by the watchdog when the deadline passed before the request ended. */
    std::atomic<bool> expired { false };
    // Guards activeStream and finished; a stream is cancelled only under it, so once the worker has
    // detached its stream nothing can cancel it any more.
    std::mutex streamLock;
    std::condition_variable wake;
    bool finished = false;
    juce::WebInputStream* activeStream = nullptr;

    // Written by the worker before it posts the delivery, read by the message thread after.
    int status = 0;
    juce::String text;
    const char* failure = nullptr;

    bool stopped() const { return aborted || expired; }

    void abort()
    {
        std::lock_guard<std::mutex> lock (streamLock);
        aborted = true;
        if (activeStream != nullptr)
            activeStream->cancel();
        wake.notify_all();
    }

    /** Runs beside the worker: cancels the request when it is still going at the deadline. */
    void watch()
    {
        std::unique_lock<std::mutex> lock (streamLock);
        if (wake.wait_for (lock, std::chrono::milliseconds (deadlineMs), [this] { return finished || aborted.load(); }))
            return;
        expired = true;
        if (activeStream != nullptr)
            activeStream->cancel();
    }

    void end()
    {
        std::lock_guard<std::mutex> lock (streamLock);
        finished = true;
        wake.notify_all();
    }

    void detach()
    {
        std::lock_guard<std::mutex> lock (streamLock);
        activeStream = nullptr;
    }

    void run();
    void fetch();
};

namespace
{
    /** Every request thread still running in the process. At shutdown they are aborted and waited for,
        so no worker outlives the code it runs. Never freed: a worker may still touch it. */
    struct RunningRequests
    {
        std::mutex lock;
        std::condition_variable finished;
        std::vector<std::weak_ptr<AsyncUrl::Request>> requests;
        int count = 0;

        void add (const std::shared_ptr<AsyncUrl::Request>& request)
        {
            std::lock_guard<std::mutex> l (lock);
            ++count;
            requests.push_back (request);
        }

        void remove (const AsyncUrl::Request* request)
        {
            std::lock_guard<std::mutex> l (lock);
            --count;
            for (auto it = requests.begin(); it != requests.end();)
            {
                auto held = it->lock();
                if (held == nullptr || held.get() == request)
                    it = requests.erase (it);
                else
                    ++it;
            }
            finished.notify_all();
        }

        bool waitForNone (int timeoutMs)
        {
            std::unique_lock<std::mutex> l (lock);
            return finished.wait_for (l, std::chrono::milliseconds (timeoutMs), [this] { return count == 0; });
        }

        void abortAll()
        {
            std::vector<std::shared_ptr<AsyncUrl::Request>> held;
            {
                std::lock_guard<std::mutex> l (lock);
                for (auto& r : requests)
                    if (auto s = r.lock())
                        held.push_back (s);
            }
            for (auto& r : held)
                r->abort();
        }
    };

    RunningRequests& runningRequests()
    {
        static auto* instance = new RunningRequests();
        return *instance;
    }

    struct ShutdownWait
    {
        ~ShutdownWait()
        {
            runningRequests().abortAll();
            runningRequests().waitForNone (3000);
        }
    } shutdownWait;
}

void AsyncUrl::Request::run()
{
    fetch();
    // The deadline wins over whatever the cancelled stream made of it.
    if (expired)
        failure = Reasons::tooSlow;
    if (failure != nullptr)
        text.clear();
}

void AsyncUrl::Request::fetch()
{
    auto address = url;

    for (int hop = 0;; ++hop)
    {
        if (stopped() || ! isAllowedAddress (address, allowLoopbackHttp))
            return;

        juce::WebInputStream stream (address, false);
        stream.withConnectionTimeout (timeoutMs).withNumRedirectsToFollow (0);
        {
            std::lock_guard<std::mutex> lock (streamLock);
            if (stopped())
                return;
            activeStream = &stream;
        }

        struct Detach
        {
            Request& r;
            ~Detach() { r.detach(); }
        } detachAtExit { *this };

        const bool connected = stream.connect (nullptr);
        // A connect the deadline cancelled reports -1: no answer is status 0, as for any other.
        status = juce::jmax (0, stream.getStatusCode());
        // Status 0: no HTTP answer at all (refused, unreachable, silent); the status says so.
        if (! connected || stopped() || status == 0)
            return;

        if (status >= 300 && status < 400)
        {
            // Followed here rather than by the network layer, which would also follow to plain HTTP.
            const auto location = stream.getResponseHeaders()["Location"].trim();
            if (hop >= maxRedirects || ! location.startsWithIgnoreCase ("https://"))
                return;
            address = juce::URL (location);
            status = 0;
            continue;
        }

        if (status >= 400)
            return;

        juce::MemoryBlock body;
        char buffer[256];
        while (! stopped())
        {
            const int n = stream.read (buffer, (int) sizeof (buffer));
            if (n <= 0)
                break;
            body.append (buffer, (size_t) n);
            if ((int) body.getSize() > maxBodyBytes)
            {
                failure = Reasons::tooLong; // not a version text
                return;
            }
        }

        // From here on no cancel reaches the stream, so asking it how it ended is safe.
        detach();
        if (stopped())
            return;

        // The network layer ends a body that stops short of its declared length, breaks off or stalls as
        // an error after handing over what it had: that part must not pass for the answer.
        const auto declared = stream.getTotalLength();
        const auto size = (juce::int64) body.getSize();
        if (declared >= 0 && size < declared)
            failure = Reasons::cutShort;
        else if (stream.isError())
            failure = Reasons::brokenOff;
        else if (! OutsideText::isWellFormedUtf8 (body.getData(), body.getSize()))
            failure = Reasons::notText;
        else if (body.isEmpty())
            failure = Reasons::empty; // a success status with nothing after it answers nothing
        else
            text = juce::String::fromUTF8 (static_cast<const char*> (body.getData()), (int) body.getSize());
        return;
    }
}

AsyncUrl::AsyncUrl() = default;

AsyncUrl::~AsyncUrl()
{
    abandon();
    masterReference.clear();
}

void AsyncUrl::addListener (Listener* listener) { listeners.addIfNotAlreadyThere (listener); }

void AsyncUrl::removeListener (Listener* listener) { listeners.removeFirstMatchingValue (listener); }

bool AsyncUrl::isAllowedAddress (const juce::URL& address, bool allowLoopbackHttp)
{
    const auto s = address.toString (true);
    if (s.startsWithIgnoreCase ("https://"))
        return address.getDomain().isNotEmpty();
    if (allowLoopbackHttp && s.startsWithIgnoreCase ("http://"))
        return address.getDomain() == "127.0.0.1";
    return false;
}

void AsyncUrl::start (const juce::URL& newUrl)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (current != nullptr)
        return;

    // Copy-construct, then move: JUCE's URL copy assignment copies an empty MemoryBlock with memcpy from null.
    url = juce::URL (newUrl);
    text.clear();
    failureReason.clear();
    statusCode = -1;

    auto request = std::make_shared<Request>();
    request->url = juce::URL (newUrl);
    request->timeoutMs = timeoutMs;
    request->deadlineMs = deadlineMs;
    request->allowLoopbackHttp = allowLoopbackHttp;
    request->owner = this;
    current = request;

    runningRequests().add (request);
    std::thread ([request]
                 {
                     std::thread watchdog ([request] { request->watch(); });
                     request->run();
                     request->end();
                     watchdog.join();
                     juce::WeakReference<AsyncUrl> owner = request->owner;
                     if (! request->aborted)
                         juce::MessageManager::callAsync ([owner, request]
                                                          {
                                                              if (auto* loader = owner.get())
                                                                  loader->deliver (request);
                                                          });
                     runningRequests().remove (request.get());
                 })
        .detach();
}

void AsyncUrl::abandon()
{
    if (current != nullptr)
    {
        current->abort();
        current.reset();
    }
}

void AsyncUrl::deliver (const std::shared_ptr<Request>& request)
{
    if (request != current || request->aborted)
        return;

    current.reset();
    statusCode = request->status;
    text = request->text;
    failureReason = request->failure != nullptr ? juce::String (request->failure) : juce::String();

    const bool finished = text.isNotEmpty() && statusCode > 0 && statusCode < 400;
    const auto statusText = juce::String (statusCode);
    // Last registered first; a listener may remove itself or others meanwhile.
    for (int i = listeners.size(); --i >= 0;)
    {
        i = juce::jmin (i, listeners.size() - 1);
        if (i < 0)
            break;
        if (finished)
            listeners.getUnchecked (i)->urlFinished (this, text);
        else
            listeners.getUnchecked (i)->urlFailed (this, statusText);
    }
}

int AsyncUrl::getRunningRequestCount()
{
    auto& r = runningRequests();
    std::lock_guard<std::mutex> l (r.lock);
    return r.count;
}

bool AsyncUrl::waitForRunningRequests (int timeoutMs) { return runningRequests().waitForNone (timeoutMs); }

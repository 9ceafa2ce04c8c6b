#include "editor/AsyncUrl.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

struct AsyncUrl::Request
{
    juce::URL url;
    int timeoutMs = defaultTimeoutMs;
    bool allowLoopbackHttp = false;
    juce::WeakReference<AsyncUrl> owner;

    std::atomic<bool> aborted { false };
    std::mutex streamLock;
    juce::WebInputStream* activeStream = nullptr;

    // Written by the worker before it posts the delivery, read by the message thread after.
    int status = 0;
    juce::String text;
    bool delivered = false;

    void abort()
    {
        aborted = true;
        std::lock_guard<std::mutex> lock (streamLock);
        if (activeStream != nullptr)
            activeStream->cancel();
    }

    void run();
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
    auto address = url;

    for (int hop = 0;; ++hop)
    {
        if (aborted || ! isAllowedAddress (address, allowLoopbackHttp))
            return;

        juce::WebInputStream stream (address, false);
        stream.withConnectionTimeout (timeoutMs).withNumRedirectsToFollow (0);
        {
            std::lock_guard<std::mutex> lock (streamLock);
            if (aborted)
                return;
            activeStream = &stream;
        }

        struct Detach
        {
            Request& r;
            ~Detach()
            {
                std::lock_guard<std::mutex> lock (r.streamLock);
                r.activeStream = nullptr;
            }
        } detach { *this };

        const bool connected = stream.connect (nullptr);
        status = stream.getStatusCode();
        if (! connected || aborted)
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
        while (! aborted)
        {
            const int n = stream.read (buffer, (int) sizeof (buffer));
            if (n <= 0)
                break;
            body.append (buffer, (size_t) n);
            if ((int) body.getSize() > maxBodyBytes)
                return; // not a version text: the caller sees a failure with this status
        }

        if (! aborted)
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
    statusCode = -1;

    auto request = std::make_shared<Request>();
    request->url = juce::URL (newUrl);
    request->timeoutMs = timeoutMs;
    request->allowLoopbackHttp = allowLoopbackHttp;
    request->owner = this;
    current = request;

    runningRequests().add (request);
    std::thread ([request]
                 {
                     request->run();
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

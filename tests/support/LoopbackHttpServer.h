#pragma once

// A tiny HTTP server on 127.0.0.1 for network tests: each connection gets the raw response the handler
// returns for the request's target; an empty response holds the connection open without a word until the
// server goes or release() is called.

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <string>

namespace testsupport
{
    class LoopbackHttpServer : private juce::Thread
    {
    public:
        using Handler = std::function<std::string (const juce::String& target)>;

        explicit LoopbackHttpServer (Handler h) : juce::Thread ("loopback http"), handler (std::move (h))
        {
            socket.createListener (0, "127.0.0.1");
            startThread();
        }

        ~LoopbackHttpServer() override
        {
            signalThreadShouldExit();
            release();
            socket.close();
            stopThread (5000);
        }

        int getPort() const { return socket.getBoundPort(); }
        juce::String base() const { return "http://127.0.0.1:" + juce::String (getPort()); }
        int getRequestCount() const { return requests.load(); }
        juce::String getLastTarget() const
        {
            const juce::ScopedLock l (lock);
            return lastTarget;
        }
        /** Lets held connections go (closed without a reply). */
        void release() { released = true; }

        static std::string reply (int status, const std::string& body, const std::string& extraHeaders = {})
        {
            return "HTTP/1.1 " + std::to_string (status) + " X\r\nContent-Length: " + std::to_string (body.size())
                   + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
        }

    private:
        void run() override
        {
            while (! threadShouldExit())
            {
                std::unique_ptr<juce::StreamingSocket> c (socket.waitForNextConnection());
                if (c == nullptr || threadShouldExit())
                    return;

                std::string request;
                char buffer[512];
                while (request.find ("\r\n\r\n") == std::string::npos && c->waitUntilReady (true, 2000) == 1)
                {
                    const int n = c->read (buffer, (int) sizeof (buffer), false);
                    if (n <= 0)
                        break;
                    request.append (buffer, (size_t) n);
                }
                const auto firstLine = juce::String (request.substr (0, request.find ("\r\n")));
                const auto target = firstLine.fromFirstOccurrenceOf (" ", false, false).upToLastOccurrenceOf (" ", false, false);
                {
                    const juce::ScopedLock l (lock);
                    lastTarget = target;
                }
                ++requests;

                const auto response = handler (target);
                if (response.empty())
                {
                    while (! threadShouldExit() && ! released)
                        wait (20);
                    continue;
                }
                c->write (response.data(), (int) response.size());
                c->waitUntilReady (true, 500); // let the client read before the close
            }
        }

        Handler handler;
        juce::StreamingSocket socket;
        std::atomic<int> requests { 0 };
        std::atomic<bool> released { false };
        juce::CriticalSection lock;
        juce::String lastTarget;
    };
}

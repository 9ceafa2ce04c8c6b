#pragma once

// A tiny HTTP server on 127.0.0.1 for network tests: each connection gets the raw response the handler
// returns for the request's target: bytes written at once, then bytes dripped at a given pace, then the
// connection closed, reset or held open without a further word until the server goes or release() is
// called. An empty plain response holds the connection open without a word.

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>

namespace testsupport
{
    class LoopbackHttpServer : private juce::Thread
    {
    public:
        struct Response
        {
            enum class Then
            {
                close, // an orderly close after the bytes
                reset, // a TCP reset after the bytes
                hold   // nothing more until the server goes or release()
            };

            /** Written at once. */
            std::string bytes;
            /** Written after bytes, one byte per 1000 / bytesPerSecond ms. */
            std::string drip = {};
            int bytesPerSecond = 1;
            Then then = Then::close;
        };

        using Handler = std::function<std::string (const juce::String& target)>;
        using ResponseHandler = std::function<Response (const juce::String& target)>;

        explicit LoopbackHttpServer (Handler h)
            : LoopbackHttpServer (ResponseHandler ([h = std::move (h)] (const juce::String& target) {
                  auto bytes = h (target);
                  const bool silent = bytes.empty();
                  return Response { std::move (bytes), {}, 1, silent ? Response::Then::hold : Response::Then::close };
              }))
        {
        }

        explicit LoopbackHttpServer (ResponseHandler h) : juce::Thread ("loopback http"), handler (std::move (h))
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
            return head (status, (long long) body.size(), extraHeaders) + body;
        }

        /** The status line and headers; a declaredLength below 0 sends no Content-Length (the body ends
            with the connection). */
        static std::string head (int status, long long declaredLength, const std::string& extraHeaders = {})
        {
            return "HTTP/1.1 " + std::to_string (status) + " X\r\n"
                   + (declaredLength >= 0 ? "Content-Length: " + std::to_string (declaredLength) + "\r\n" : std::string())
                   + "Connection: close\r\n" + extraHeaders + "\r\n";
        }

    private:
        /** A write that fails, rather than raising SIGPIPE, when the client has gone. */
        static ssize_t send (juce::StreamingSocket& c, const char* data, size_t size)
        {
            return ::send (c.getRawSocketHandle(), data, size, MSG_NOSIGNAL);
        }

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
                if (! response.bytes.empty())
                    send (*c, response.bytes.data(), response.bytes.size());
                for (size_t i = 0; i < response.drip.size() && ! threadShouldExit() && ! released; ++i)
                {
                    if (send (*c, response.drip.data() + i, 1) != 1)
                        break;
                    wait (juce::jmax (1, 1000 / juce::jmax (1, response.bytesPerSecond)));
                }

                switch (response.then)
                {
                    case Response::Then::close:
                        // The end of the answer goes out with its last byte, as a server ends a body without a
                        // declared length: a close left until this thread next gets a core would come, on a
                        // loaded machine, after the client's stall rule gave up on the connection.
                        ::shutdown (c->getRawSocketHandle(), SHUT_WR);
                        c->waitUntilReady (true, 500); // let the client read before the close
                        break;
                    case Response::Then::reset:
                    {
                        // A zero linger time makes the close send a reset instead of the orderly end. The
                        // socket's own close would shut it down first (an orderly end), so the connection is
                        // closed here by putting a harmless file in its place under the same number.
                        const int h = c->getRawSocketHandle();
                        const linger abortive { 1, 0 };
                        ::setsockopt (h, SOL_SOCKET, SO_LINGER, &abortive, sizeof (abortive));
                        const int placeholder = ::open ("/dev/null", O_RDONLY);
                        ::dup2 (placeholder, h);
                        ::close (placeholder);
                        break;
                    }
                    case Response::Then::hold:
                        while (! threadShouldExit() && ! released)
                            wait (20);
                        break;
                }
            }
        }

        ResponseHandler handler;
        juce::StreamingSocket socket;
        std::atomic<int> requests { 0 };
        std::atomic<bool> released { false };
        juce::CriticalSection lock;
        juce::String lastTarget;
    };
}

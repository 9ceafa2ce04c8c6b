#include "tools/StopSignals.h"

#include <atomic>
#include <csignal>
#include <iostream>

namespace StopSignals
{
namespace
{
    // The signal that arrived first; 0 until one has.
    std::atomic<int> stopSignal { 0 };
    static_assert (std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

    extern "C" void requestStop (int signalNumber)
    {
        int none = 0;
        stopSignal.compare_exchange_strong (none, signalNumber);
    }
}

void install()
{
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGPIPE })
        ::sigaction (signalNumber, &action, nullptr);
}

bool requested()
{
    return stopSignal.load() != 0;
}

int interrupted (const char* tool)
{
    std::cerr << tool << ": interrupted" << std::endl;
    return 128 + stopSignal.load();
}
}

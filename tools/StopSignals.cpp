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

    constexpr int signalsHandled[] { SIGINT, SIGTERM, SIGHUP, SIGPIPE };

    // The signal mask before holdBack, put back by the next install; main thread only.
    sigset_t maskBeforeHold;
    bool holding = false;
}

void install()
{
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : signalsHandled)
        ::sigaction (signalNumber, &action, nullptr);
    if (holding)
        ::pthread_sigmask (SIG_SETMASK, &maskBeforeHold, nullptr);
    holding = false;
}

void holdBack()
{
    sigset_t held;
    sigemptyset (&held);
    for (const int signalNumber : signalsHandled)
        sigaddset (&held, signalNumber);
    if (! holding)
        holding = ::pthread_sigmask (SIG_BLOCK, &held, &maskBeforeHold) == 0;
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

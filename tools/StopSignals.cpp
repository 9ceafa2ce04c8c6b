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

    // The signals the tool was started with ignored (nohup's SIGHUP, the SIGINT of a script's background job):
    // whoever started it asked for them to pass it by, so they stay ignored. Noted by the first install or
    // holdBack, before JUCE's handler takes the place of SIGINT's disposition; main thread only.
    sigset_t ignoredAtStart;
    bool noted = false;

    void noteIgnored()
    {
        if (noted)
            return;
        sigemptyset (&ignoredAtStart);
        for (const int signalNumber : signalsHandled)
        {
            struct sigaction current {};
            if (::sigaction (signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
                sigaddset (&ignoredAtStart, signalNumber);
        }
        noted = true;
    }
}

void install()
{
    noteIgnored();
    struct sigaction action {};
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : signalsHandled)
    {
        action.sa_handler = sigismember (&ignoredAtStart, signalNumber) == 1 ? SIG_IGN : requestStop;
        ::sigaction (signalNumber, &action, nullptr);
    }
    if (holding)
        ::pthread_sigmask (SIG_SETMASK, &maskBeforeHold, nullptr);
    holding = false;
}

void holdBack()
{
    noteIgnored();
    sigset_t held;
    sigemptyset (&held);
    for (const int signalNumber : signalsHandled)
        sigaddset (&held, signalNumber);
    if (! holding)
        holding = ::pthread_sigmask (SIG_BLOCK, &held, &maskBeforeHold) == 0;
}

void takeOnThisThread()
{
    sigset_t taken;
    sigemptyset (&taken);
    for (const int signalNumber : signalsHandled)
        sigaddset (&taken, signalNumber);
    ::pthread_sigmask (SIG_UNBLOCK, &taken, nullptr);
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

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>

/** Held by a thread that does the audio thread's part while the audio thread does not run (answering the
    editor's plain queries, delivering parameters, putting an edit in place).

    Threads other than the audio thread take it with enter and exit (re-entrant; they wait for each other). The
    audio thread never takes it, nor any mutex: a block first marks itself as running and then looks whether a
    stand-in holds the lock (isHeld); a thread that took the lock looks, after that, whether a block runs and
    then leaves the block's part alone. Both marks and looks are sequentially consistent, so at most one of
    the two goes on. A mutex that the block tried would sometimes be handed by the kernel to a waiting thread
    that has not run yet (priority inheritance does that), and the next block would find it taken for as long
    as that thread waits for a core.

    Any thread; isHeld is the audio thread's. */
class StandInLock
{
public:
    using ScopedLockType = juce::GenericScopedLock<StandInLock>;

    /** Gives up the rest of this thread's time slice first: the part it stands in for then runs at the start
        of a new one, and a loaded machine does not take the core away halfway through while a resuming block
        waits for it. */
    void enter() const noexcept
    {
        std::this_thread::yield();
        serial.enter();
        holds.fetch_add (1);
    }

    bool tryEnter() const noexcept
    {
        if (! serial.tryEnter())
            return false;
        holds.fetch_add (1);
        return true;
    }

    void exit() const noexcept
    {
        holds.fetch_sub (1);
        serial.exit();
    }

    /** True while some thread holds it. */
    bool isHeld() const noexcept { return holds.load() != 0; }

private:
    juce::CriticalSection serial;
    mutable std::atomic<int> holds { 0 };
};

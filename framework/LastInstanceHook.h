#pragma once

/** A function the processor base calls when the last live processor of the process leaves, while it still
    holds the live-instance lock: process-wide resources of higher layers (the ui's embedded font set) are
    released there, and a processor made meanwhile waits for the lock and finds them gone.

    The framework cannot name those layers, so they install the hook themselves; one hook per process (the
    last one set wins). Any thread; the hook must not take the live-instance lock's callers' other locks
    first (the font lock is taken after the live-instance lock, never before it). */
namespace LastInstanceHook
{
    void set (void (*hook)());

    /** Calls the hook, if one is set. */
    void run();
}

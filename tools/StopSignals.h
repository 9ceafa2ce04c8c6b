#pragma once

/** How the command-line tools (the render tool, the demo programme, the gallery, the artwork tools) stop on a
    signal: Ctrl-C (SIGINT), a SIGTERM, a closed terminal (SIGHUP) and a reader of the output or the messages
    that went away (SIGPIPE, raised by the next write to that pipe) set a flag that the work in hand looks at
    between its steps, so it stops there, drops what it had not committed (a writer's temporary file) and
    exits with 128 + the signal, as a shell reports a process ended by that signal, instead of being
    swallowed or killing the process with a temporary file left behind. A signal the tool was started with
    ignored (nohup's SIGHUP) stays ignored. POSIX. */
namespace StopSignals
{
    /** Replaces the signals' default actions (and JUCE's own SIGINT handler, which only notes the break for a
        message loop these tools do not run). Before the tool makes anything that a default action, which kills
        the process, would leave behind; again once JUCE is initialised, which puts its handler in place of
        ours (see holdBack). */
    void install();

    /** Holds the signals back until the next install(): around JUCE's initialiser, so that one that comes
        while JUCE's handler is in place waits for ours instead of being swallowed. */
    void holdBack();

    /** Lets the signals come to the calling thread, though another holds them back: a thread that watches for
        them while a busy one works gets them at once, where the busy one would take them only once it runs
        again (a loaded machine kept a signal from it for 100 ms and more). */
    void takeOnThisThread();

    /** True once one of the signals has arrived. Any thread. */
    bool requested();

    /** Says "<tool>: interrupted" on the error output; returns the exit status of the interrupted run. */
    int interrupted (const char* tool);
}

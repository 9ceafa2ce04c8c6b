#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

/** Locks of JUCE's own that no object of a caller's holds, kept in JUCE's module files, which name them here
    (JuceCore.cpp and JuceEvents.cpp compile those modules in place of their own files; see
    cmake/JuceLibrary.cmake). A forked child's ordinary use takes each of them; another thread of the parent may
    hold any of them at the fork. For a fork's handlers and the tests that hold one across a fork. Any thread. */
struct JuceProcessLocks
{
    /** Taken as a JUCE thread starts and whenever a thread asks which JUCE thread it is
        (juce::Thread::getCurrentThread): it guards the one holder of every thread's record. */
    static juce::SpinLock& threadStart() noexcept;

    /** Taken by every text translated (juce::translate, TRANS), which JUCE's plug-in wrappers do as hosts ask for
        the names of their units and program lists. */
    static juce::SpinLock& translations() noexcept;

    /** Taken as each juce::DeletedAtShutdown object (every JUCE singleton: the desktop, the caches) is made or
        deleted: it guards the list of them that JUCE deletes as it shuts down. */
    static juce::SpinLock& singletons() noexcept;

    /** Leaves an empty list of DeletedAtShutdown objects in place of the one there, whose storage is never freed or
        read again: for a forked child whose fork found the list being changed. Allocates nothing. */
    static void setSingletonsAside() noexcept;

    /** Taken as a thread is named the message thread or asks whether it is: a member of the toolkit's message
        manager, so null where the toolkit has not started. */
    static std::mutex* messageThreadId() noexcept;
};

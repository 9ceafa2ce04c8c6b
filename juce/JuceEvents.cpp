// JUCE's events module, compiled here in place of its own file (see cmake/JuceLibrary.cmake): the locks it keeps
// in its own files are known only there.
#include <juce_events/juce_events.cpp>

#include "JuceProcessLocks.h"

namespace
{
// A private member, which an explicit instantiation may name; it hands the member out through a function of its
// tag's.
template <typename Tag, typename Owner, typename Member, Member Owner::*member>
struct PrivateMember
{
    friend Member& privateMember (Owner& owner, Tag) { return owner.*member; }
};

struct MessageThreadIdLock {};
std::mutex& privateMember (juce::MessageManager&, MessageThreadIdLock);
template struct PrivateMember<MessageThreadIdLock, juce::MessageManager, std::mutex, &juce::MessageManager::messageThreadIdMutex>;

// As the library loads, the list of singletons made first: a child would wait for ever on a one-time set-up that
// another thread was in at the fork.
[[maybe_unused]] const bool singletonsListMade = (juce::getDeletedAtShutdownObjects(), true);
}

juce::SpinLock& JuceProcessLocks::singletons() noexcept
{
    return juce::deletedAtShutdownLock;
}

void JuceProcessLocks::setSingletonsAside() noexcept
{
    // The list's storage is forgotten as it lies, never read or freed.
    ::new (&juce::getDeletedAtShutdownObjects()) juce::Array<juce::DeletedAtShutdown*>();
}

std::mutex* JuceProcessLocks::messageThreadId() noexcept
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    return messages != nullptr ? &privateMember (*messages, MessageThreadIdLock {}) : nullptr;
}

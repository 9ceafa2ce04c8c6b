#include "plugin/ToolkitParts.h"

// The plug-in's message thread starts the toolkit's X11 window system, declared along with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

 #include "dsp/AudioMemory.h"
#endif

namespace
{
struct ToolkitParts final : ToolkitHold
{
    juce::ScopedJuceInitialiser_GUI toolkit;
#if JUCE_LINUX || JUCE_BSD
    juce::SharedResourcePointer<juce::MessageThread> messageThread;
#endif
};

#if JUCE_LINUX || JUCE_BSD
// The holder through which every instance's parts and JUCE's wrappers share the plug-in's message thread: a private
// static of JUCE's, which an explicit instantiation may name; it hands the holder out through a function of its tag's.
template <typename Tag, auto holder>
struct PrivateHolder
{
    friend auto& privateHolder (Tag) { return holder(); }
};

struct MessageThreadHolder {};
auto& privateHolder (MessageThreadHolder);
template struct PrivateHolder<MessageThreadHolder, &juce::SharedResourcePointer<juce::MessageThread>::getSharedObjectHolder>;

// A thread of the parent holds the holder's lock while it starts the message thread (waiting up to 10 s for it) or
// stops it, and a child's wrapper takes it as it makes an instance: the child finds it free. Where the child's
// toolkit is its parent's, the thread that forked takes the message thread's place there, and the holder keeps a
// hold that is never let go: no wrapper of the child starts a message thread of its own, which would take that
// place and read the parent's message queue and display connection, or stops one, which would wait for a thread of
// the parent's. Where the fork found the parent starting or stopping it, the child's holder has no message thread
// at all; only an editor's run loop asks for it, and the child makes no editor.
void remakeMessageThreadHolderInChild()
{
    auto& holder = privateHolder (MessageThreadHolder {});
    AudioMemory::remakeInChild (holder.lock);
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        ++holder.refCount;
}

[[maybe_unused]] const bool messageThreadHolderRemade = (AudioMemory::addForkLock ([] {}, [] {}, remakeMessageThreadHolderInChild), true);
#endif
}

std::unique_ptr<ToolkitHold> holdToolkitParts()
{
    return std::make_unique<ToolkitParts>();
}

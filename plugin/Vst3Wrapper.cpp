// JUCE's VST3 wrapper, compiled here in place of its module's file (see CMakeLists.txt): its classes are known
// only in its own file, and the plug-in's instances reach the parameters it makes of its own through them.
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp>

#include "dsp/AudioMemory.h"
#include "framework/QuorvaneLabsAudioProcessor.h"

namespace
{
// The wrapper's component is the play head it gives the instance, and hands out its parameters: the program
// parameter it adds for more than one program, and a bypass where the instance has none.
juce::AudioProcessorParameter* vst3WrapperParameter (QuorvaneLabsAudioProcessor& processor, int index) noexcept
{
    const auto* playHead = processor.getPlayHeadWrapper();
    auto* component = playHead != nullptr ? dynamic_cast<juce::JuceVST3Component*> (playHead->getHostPlayHead()) : nullptr;
    juce::VSTComSmartPtr<juce::JuceAudioProcessor> wrapper;
    if (component == nullptr || ! wrapper.loadFrom (static_cast<Steinberg::Vst::IComponent*> (component)))
        return nullptr;
    for (auto* parameter : { wrapper->getProgramParameter(), wrapper->getBypassParameter() })
        if (parameter != nullptr && parameter->getParameterIndex() < 0 && index-- == 0)
            return parameter;
    return nullptr;
}

[[maybe_unused]] const bool vst3WrapperParametersFound = (QuorvaneLabsAudioProcessor::setWrapperParameters (vst3WrapperParameter), true);
}

#if JUCE_LINUX || JUCE_BSD
namespace
{
// The state of the host's run loop (whether the host's thread runs the toolkit's messages), which the wrapper keeps
// for every instance's editor: private members of its classes, which an explicit instantiation may name.
template <std::mutex juce::HostMessageThreadState::*lock, juce::HostMessageThreadState* state>
struct PrivateRunLoopLock
{
    friend std::mutex& hostRunLoopLock() { return state->*lock; }
};

std::mutex& hostRunLoopLock();
template struct PrivateRunLoopLock<&juce::HostMessageThreadState::m, &juce::EventHandler::hostMessageThreadState>;

// A thread of the parent holds its mutex as a state is restored through the controller, or as an editor's run loop
// comes or goes (while the plug-in's message thread is started again, up to 10 s), and the child restores states
// through the controller too: it finds the mutex free. What it guards is one word, whole at any instant.
[[maybe_unused]] const bool hostRunLoopLockRemade = (AudioMemory::addForkLock ([] {}, [] {}, [] { AudioMemory::remakeInChild (hostRunLoopLock()); }),
                                                     true);
}

// For the tests that hold it across a fork, from outside the plug-in's module, whose own names are hidden.
extern "C" __attribute__ ((visibility ("default"))) std::mutex* sulcatoHostRunLoopLock()
{
    return &hostRunLoopLock();
}
#endif

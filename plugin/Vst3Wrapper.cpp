// JUCE's VST3 wrapper, compiled here in place of its module's file (see CMakeLists.txt): its classes are known
// only in its own file, and the plug-in's instances reach the parameters it makes of its own through them.
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp>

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

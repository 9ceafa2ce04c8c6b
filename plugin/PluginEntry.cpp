#include "product/VekSulcatoCvAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return VekSulcatoCvAudioProcessor::createForHost();
}

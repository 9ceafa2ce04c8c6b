/*
 * Creates the processor for the host and gives it its hold on the toolkit.
 */
#include "plugin/ToolkitParts.h"
#include "product/VekSulcatoCvAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = VekSulcatoCvAudioProcessor::createForHost();
    processor->holdToolkit (holdToolkitParts());
    return processor;
}

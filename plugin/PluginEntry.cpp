#include "plugin/FrameworkStandInProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new FrameworkStandInProcessor();
}

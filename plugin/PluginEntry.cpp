#include "product/VekSulcatoCvAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
   #if JUCE_LINUX || JUCE_BSD
    // The plug-in's toolkit starts its desktop here, before this instance's audio runs, not in the first editor
    // opened while it plays: where no XSettings manager answers, JUCE asks gsettings for the theme and the scale
    // in a forked child, and a fork holds up every thread of the host that writes memory meanwhile. On the
    // toolkit's message thread, as an editor would make it.
    {
        const juce::MessageManagerLock onMessageThread;
        juce::Desktop::getInstance();
    }
   #endif
    return new VekSulcatoCvAudioProcessor();
}

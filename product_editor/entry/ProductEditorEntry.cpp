#include "product_editor/VekSulcatoCvAudioProcessorEditor.h"

// The product processor's window. Defined here rather than in the product library, which sits below the
// product editor: every executable that links the processor links this file (see product_editor's CMake).
juce::AudioProcessorEditor* VekSulcatoCvAudioProcessor::createEditor()
{
    if (! hasEditor())
        return nullptr;
    forgetSentModel(); // a new editor gets the current model
    return new VekSulcatoCvAudioProcessorEditor (*this);
}

VekSulcatoCvAudioProcessor* VekSulcatoCvAudioProcessor::createForHost()
{
   #if JUCE_LINUX || JUCE_BSD
    // The toolkit's desktop starts when the plug-in is loaded, not in the first editor opened while it plays:
    // where no XSettings manager answers, JUCE asks gsettings for the theme and the scale in a forked child.
    // On the message thread, as an editor would make it; a host that creates instances on another thread
    // gets it by a message, since that host's message thread may be waiting for the thread that creates this
    // one (a scan, a project load joined on the UI thread).
    if (auto* messages = juce::MessageManager::getInstanceWithoutCreating())
    {
        if (messages->isThisTheMessageThread())
            juce::Desktop::getInstance();
        else if (! isForkedChild()) // whose toolkit's queue may be locked by a thread of its parent for good
            juce::MessageManager::callAsync ([] { juce::Desktop::getInstance(); });
    }
   #endif
    return new VekSulcatoCvAudioProcessor();
}

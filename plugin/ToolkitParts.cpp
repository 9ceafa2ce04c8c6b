#include "plugin/ToolkitParts.h"

// The plug-in's message thread starts the toolkit's X11 window system, declared along with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>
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
}

std::unique_ptr<ToolkitHold> holdToolkitParts()
{
    return std::make_unique<ToolkitParts>();
}

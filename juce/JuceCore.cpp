// JUCE's core module, compiled here in place of its own file (see cmake/JuceLibrary.cmake): the locks it keeps
// in its own files are known only there.
#include <juce_core/juce_core.cpp>

#include "JuceProcessLocks.h"

juce::SpinLock& JuceProcessLocks::threadStart() noexcept
{
    return *juce::castToSpinLockWithoutAliasingWarning (juce::currentThreadHolderLock);
}

juce::SpinLock& JuceProcessLocks::translations() noexcept
{
    return juce::currentMappingsLock;
}

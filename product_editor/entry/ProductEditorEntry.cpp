#include "product_editor/VekSulcatoCvAudioProcessorEditor.h"

// The product processor's window. Defined here rather than in the product library, which sits below the
// product editor: every executable that links the processor links this file (see product_editor's CMake).
juce::AudioProcessorEditor* VekSulcatoCvAudioProcessor::createEditor()
{
    forgetSentModel(); // a new editor gets the current model
    return new VekSulcatoCvAudioProcessorEditor (*this);
}

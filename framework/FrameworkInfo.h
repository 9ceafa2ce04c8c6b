#pragma once

#include <juce_core/juce_core.h>

/** The maker's and the product's names, shared by settings paths, state roots and instance names. */
namespace FrameworkInfo
{
    inline const juce::String makerName { "Quorvane Labs" };
    inline const juce::String productName { "VEK Sulcato ZAN" };
    inline const juce::String productVersion { "1.0.5" };

    /** The product name without blanks: the root element of the plug-in state. */
    inline juce::String productNameWithoutBlanks() { return productName.removeCharacters (" "); }
}

#pragma once

#include <juce_core/juce_core.h>

/** Names the user types (user presets, instance names, shared preset names): at most 32 characters from
    this set, none of which needs escaping in XML or in a file. */
namespace overlaynames
{
    inline constexpr int maxLength = 32;
    inline constexpr const char* allowedCharacters = "1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ()-+,";
}

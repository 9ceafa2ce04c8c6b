/*
 * Defines the shared colours and the two lighting presets as constants built from top to bottom.
 */
#include "ui/Palette.h"

// Order matters: derived names and presets are initialised from the colours defined above them.
namespace Palette
{
    // Values are ARGB with alpha in the top byte, so 0xff is opaque.
    const juce::Colour black { 0xff000000 };
    const juce::Colour charcoal { 0xff222222 };
    const juce::Colour white { 0xffffffff };
    const juce::Colour peach { 0xfffecb8f };
    const juce::Colour pink { 0xfffe8fb5 };
    const juce::Colour cyan { 0xff50bfef };
    const juce::Colour grey { 0xff848484 };
    const juce::Colour paperWhite { 0xffffffff };
    const juce::Colour skyBlue { 0xff8bb9e7 };
    const juce::Colour nearBlack { 0xff101010 };
    const juce::Colour lilac { 0xffb98ffe };
    const juce::Colour transparent { 0x00000000 };

    // Copied by value: placed above skyBlue, this could pick up a colour not yet constructed. Give
    // it a value of its own to recolour its users alone.
    const juce::Colour rangeBlue { skyBlue };
    const juce::Colour rangePeach { peach };
    const juce::Colour rangePink { pink };
    const juce::Colour accentPeach { peach };

    const MicroscopeLightPreset microscopeLightPresetA { 0.0f, 0.5f, 0.5f, 0.5f, 1.0f, skyBlue, skyBlue, skyBlue };
    const MicroscopeLightPreset microscopeLightPresetB { 0.0f, 0.2f, 0.2f, 0.2f, 0.4f, nearBlack, nearBlack, accentPeach };
}

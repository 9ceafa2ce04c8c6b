#pragma once

#include "ui/HeatScale.h"

#include <juce_graphics/juce_graphics.h>

/** The product's named colours, shared by the look-and-feels, the editors, the inspection page and the
    HTML report, and the groove microscope's two lighting presets.

    All are defined in one translation unit, so sources are initialised before the names derived from
    them and the presets after the colours they copy. They never change after static initialisation and
    may be read from any thread without a lock; use them at run time, not from other static initialisers. */
namespace Palette
{
    extern const juce::Colour black;       ///< 0xff000000
    extern const juce::Colour charcoal;    ///< 0xff222222
    extern const juce::Colour white;       ///< 0xffffffff
    extern const juce::Colour peach;       ///< 0xfffecb8f
    extern const juce::Colour pink;        ///< 0xfffe8fb5
    extern const juce::Colour cyan;        ///< 0xff50bfef
    extern const juce::Colour grey;        ///< 0xff848484
    extern const juce::Colour paperWhite;  ///< 0xffffffff
    extern const juce::Colour skyBlue;     ///< 0xff8bb9e7
    extern const juce::Colour nearBlack;   ///< 0xff101010
    extern const juce::Colour lilac;       ///< 0xffb98ffe
    extern const juce::Colour transparent; ///< 0x00000000

    // Copies of the colours above, kept apart so that their users can be recoloured separately.
    extern const juce::Colour rangeBlue;   ///< skyBlue
    extern const juce::Colour rangePeach;  ///< peach
    extern const juce::Colour rangePink;   ///< pink
    extern const juce::Colour accentPeach; ///< peach

    /** The groove microscope's lighting presets are heat scales: the first is the microscope-mode overview
        scale, the second the velocity scale of the disc statistics. */
    using MicroscopeLightPreset = HeatScale;

    extern const MicroscopeLightPreset microscopeLightPresetA; ///< 0, 0.5, 0.5, 0.5, 1; skyBlue x 3
    extern const MicroscopeLightPreset microscopeLightPresetB; ///< 0, 0.2, 0.2, 0.2, 0.4; nearBlack, nearBlack, accentPeach
}

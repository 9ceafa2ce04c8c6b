#pragma once

#include <juce_graphics/juce_graphics.h>

/** The turntable's four textures, each drawn from a seed at its embedded size (ARGB, opaque). They are
    drawn for an ellipse that fills the image: every texture is laid out in normalised disc coordinates
    (u, v in -1..1 across the image, radius r = sqrt (u^2 + v^2), angle theta = atan2 (v, u)), because the
    turntable stretches them into the flattened circles it draws. Pixels are averaged over 4 x 4 samples so
    fine rings do not alias. The same seed always gives the same pixels. */
namespace turntabletextures
{
    /** "discConicalGradient.png", 255 x 118: the dark disc face; its brightness follows cos 2 theta. */
    juce::Image drawDiscFace (juce::int64 seed);

    /** "discWritten.png", 510 x 236: the cut surface; fine concentric grooves (a sine of the radius with a
        seeded jitter of its phase and depth) under the face's sheen. */
    juce::Image drawWrittenDisc (juce::int64 seed);

    /** "discConicalGradientBright.png", 510 x 236: smooth uncut lacquer, a brighter sheen and no rings. */
    juce::Image drawLacquer (juce::int64 seed);

    /** "lathe.png", 510 x 236: the brushed-metal platter: streaks of seeded one-dimensional noise along
        circles. */
    juce::Image drawPlatterMetal (juce::int64 seed);

    /** The seeds the committed files are drawn from. */
    constexpr juce::int64 discFaceSeed = 0x7e51, writtenDiscSeed = 0x9a0b, lacquerSeed = 0x1ac9, platterMetalSeed = 0x3e7a;
}

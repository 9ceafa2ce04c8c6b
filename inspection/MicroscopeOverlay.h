#pragma once

#include <juce_graphics/juce_graphics.h>

/** The 2D overlay drawn over the groove microscope's GL image: a reticle (a ruler with tick marks in metric
    or imperial units, or a hair cross), a scale bar with its unit at the top right and the magnification at
    the top left. Message thread (inside paint). */
class MicroscopeOverlay
{
public:
    enum Reticle
    {
        ruler = 1,
        hairCross = 2,
        none = 3
    };

    struct Inputs
    {
        int width = 0, height = 0;
        float uiScale = 1.0f;
        float pixelsPerMm = 1.0f;
        float magnification = 1.0f;
        bool imperialUnits = false;
        int reticle = ruler;
        /** Whole-disc view: the reticle sits over the chosen radius of the disc centred in the view. */
        bool showsWholeDisc = false;
        float viewRadiusUserValue = 0.0f; ///< metres
        /** Shown instead of everything else when not empty (the view cannot draw). */
        juce::String message;
    };

    /** One level of the ruler: the pixel length of its unit, its tick height at scale 1 and its label. */
    struct Unit
    {
        float length = 0.0f;
        float tickHeight = 0.0f;
        juce::String label;
    };

    /** The ruler's levels, coarsest first, that hold for e pixels per millimetre (per tenth of an inch with
        imperial units): 1 cm / 1", 1 mm / 1/10", 100 um / 10 mil and 10 um / 1 mil, each once e exceeds
        0.45, 4.5, 45 and 450, so that every unit shown is longer than 4.5 pixels. The last is the scale
        bar's. */
    static juce::Array<Unit> levelsFor (float e, bool imperialUnits);

    /** The ruler's centre: the view's centre, or over the chosen radius in the whole-disc view. */
    static juce::Point<float> reticleCentre (const Inputs& in);

    static void paint (juce::Graphics& g, const Inputs& in);

    /** The shadow under the marks and the boxes behind the texts. */
    static constexpr juce::uint32 shadowColour = 0x70000000;
};

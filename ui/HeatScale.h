#pragma once

#include <juce_graphics/juce_graphics.h>

/** The colour scale of one heat-map channel: five ascending thresholds (metres or metres per second) and
    three colours. A value takes `low` below t0, blends from `low` to `mid` between t0 and t1, takes `mid`
    from t1 to t3, blends from `mid` to `high` between t3 and t4 and takes `high` from t4 on; t2 is the
    midpoint of t1 and t3 (kept for the legend's middle text, never used by the lookup).

    Plain data: copy it freely; any thread. */
struct HeatScale
{
    float t0 = 0.0f;
    float t1 = 0.5f;
    float t2 = 0.5f;
    float t3 = 0.5f;
    float t4 = 1.0f;
    juce::Colour low { 0xffffffff }; // paper white, as every new scale
    juce::Colour mid { 0xffffffff };
    juce::Colour high { 0xffffffff };

    /** The colour of value v; a blend between two equal thresholds is skipped, and NaN reads as `low`. */
    juce::Colour colourAt (float v) const noexcept;
};

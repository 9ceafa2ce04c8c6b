#pragma once

#include "product_editor/MeterBase.h"

/** The pieces level faces are built from, on the level scale geometry of MeterBase (a meter face that no
    screen of the product constructs; its paint shows all of them): a bar from a value down to the bottom of
    the content area, a value line of a given thickness, a peak segment between two values, and a triangular
    peak mark pointing at a value from the right edge. Every piece limits its values to the range (not-a-number
    lies below it), so nothing is drawn outside the content area.

    The face paints channel 0 as a bar in the dim form of `barColour` with a 2 s line at its top, channels 2
    and 3 as a peak segment in `peakColour` at half alpha, and channel 1 as a line and a triangle mark in
    `peakColour`. Message thread only. */
class LevelBarPieces : public MeterBase
{
public:
    LevelBarPieces() = default;

    juce::Rectangle<float> barFrom (float value, float x, float width) const noexcept;
    juce::Rectangle<float> valueLine (float value, float x, float width, float thickness) const noexcept;
    juce::Rectangle<float> peakSegment (float from, float to, float x, float width) const noexcept;
    /** A triangle of the given size whose tip touches the value's y at tipX, pointing left. */
    juce::Path peakTriangle (float value, float tipX, float size) const;

    void paint (juce::Graphics&) override;

    juce::Colour barColour { 0xfffecb8f }, peakColour { 0xffffffff }, backgroundColour { 0xff222222 };

private:
    float yWithin (float value) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelBarPieces)
};

#pragma once

#include "product_editor/MeterBase.h"

/** A loudness face (no screen of the product constructs it): four values on a vertical column over the
    range (-40..0 until set) - channel 0 momentary and channel 1 short-term loudness as 2 s lines (white and
    `barColour`), and a band between the range's low and high ends (channels 2 and 3) in `barColour` at a
    quarter alpha - and under the column a strip R(20 s) high with "LRA" at the left, the range (high - low)
    with one decimal in the middle and "LU" at the right, all bold 13 s. Values are limited before any pixel
    arithmetic. Message thread only. */
class LoudnessFace : public MeterBase
{
public:
    LoudnessFace() = default;

    /** The column: the content area less the text strip. */
    juce::Rectangle<float> getColumn() const noexcept;
    /** y of a value on the column, limited to it. */
    float columnY (float value) const noexcept;
    /** The loudness range text ("-" while the ends are not finite). */
    juce::String rangeText() const;

    void paint (juce::Graphics&) override;

    juce::Colour barColour { 0xff8bb9e7 }, textColour { 0xffffffff }, backgroundColour { 0xff222222 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessFace)
};

#pragma once

#include "product_editor/MeterBase.h"

#include <vector>

/** A quarter-circle gain-reduction dial (a meter face that no screen of the product constructs). Reductions
    (channel 0, and channel 1 when stereo; positive dB) are drawn as pie-ring segments along a 90 degree arc
    that starts at 45 degrees (clockwise from 12 o'clock) and reaches 135 degrees at the full scale; mirrored,
    the arc lies to the left of its centre (-45 to -135 degrees). One channel fills a ring with an inner
    circle of 0.51 of the radius; two channels have concentric rings, the first with 0.75, the second inside
    it with 0.65.

    Labels (bold 14 s) stand outside the arc at 45 + 90 x value / full scale degrees. Label sets by full
    scale: 2 and 3 dB every 1 dB, 4, 6 and 8 dB every 2 dB, 9 dB every 3, 12 dB every 4, 18 dB every 6,
    24 and 32 dB every 8 (other full scales: quarters); full scales up to 8 dB add a dot at every half step.

    Layout: the centre is at the left edge (right edge mirrored) at half height; the radius is the smaller of
    width - R(28 s) and (height - R(24 s)) / sqrt 2; labels at radius + R(12 s). Message thread only. */
class GainReductionDial : public MeterBase
{
public:
    GainReductionDial();

    /** Full scale in dB (12 until set); values beyond it fill the arc. */
    void setFullScale (float dB);
    float getFullScale() const noexcept { return fullScale; }
    void setStereo (bool shouldBeStereo);
    void setMirrored (bool shouldBeMirrored);

    /** The labelled values of a full scale and the step between half-step dots (0: no dots). */
    static std::vector<float> labelValuesFor (float fullScale);
    static float dotStepFor (float fullScale);

    /** Angle in degrees (clockwise from 12 o'clock) of a value; negative when mirrored. */
    float angleOf (float value) const noexcept;
    juce::Point<float> getCentre() const noexcept;
    float getRadius() const noexcept;

    void paint (juce::Graphics&) override;

    juce::Colour barColour { 0xff8bb9e7 }, trackColour { 0xff222222 }, textColour { 0xffffffff };

private:
    float fullScale = 12.0f;
    bool stereo = false, mirrored = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainReductionDial)
};

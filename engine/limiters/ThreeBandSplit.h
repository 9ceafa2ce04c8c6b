#pragma once

#include "dsp/Biquad.h"
#include "dsp/OnePole.h"
#include "dsp/StereoBiquad.h"
#include "dsp/StereoBlock.h"
#include "dsp/StereoOnePole.h"

/** The three-band split in front of the groove limiters: low below 60 Hz, mid from 60 to 500 Hz, high above.

    low = one-pole low-pass at 60 Hz; high = 1 minus the one-pole low-pass at 500.487 Hz; mid = the product of
    the 500.487 Hz low-pass and the 60 Hz high-pass times 1 - 60 / 500.487, which makes the three bands add
    up to the input (exactly in the analog prototype, within a small fraction of a dB after the transform).
    prepare designs (no allocation); process per block on the audio thread.
*/
class ThreeBandSplit
{
public:
    static constexpr double lowCornerHz = 60.0;
    static constexpr double highCornerHz = 500.48724242734386;
    static constexpr double midGain = 0.8801168243390135;

    /** Designs the three filters for the rate (Hz); states are left. */
    void prepare (double sampleRate) noexcept;

    void reset() noexcept;

    /** Splits in into the three bands (each block gets in's count). */
    void process (const StereoBlock& in, StereoBlock& low, StereoBlock& mid, StereoBlock& high) noexcept;

    /** The mid-band section on its own (the groove limiters weigh their mid level by it). */
    static Biquad designMidBand (double sampleRate) noexcept;

    StereoOnePole lowBand;
    StereoBiquad midBand;
    StereoOnePole highBand;
};

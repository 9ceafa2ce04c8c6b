#pragma once

#include "dsp/StereoBiquad.h"

#include <vector>

class AnalogCascade;

/** A series of stereo second-order sections. A new cascade is empty (count 0, pass-through).
    Processing is allocation-free (audio thread); everything that changes the section count allocates
    (prepare or design time). */
class StereoBiquadCascade
{
public:
    StereoBiquadCascade() = default;

    /** The frame through every section in order. */
    StereoFrame processFrame (StereoFrame x) noexcept
    {
        for (int i = 0; i < count; ++i)
            x = sections[(size_t) i].processFrame (x);
        return x;
    }

    /** n frames from in to out (in == out allowed), section by section. */
    void processBlock (const StereoFrame* in, StereoFrame* out, int n) noexcept;

    /** A block's valid frames in place. */
    void processStereoBlock (StereoBlock& block) noexcept { processBlock (block.frames, block.frames, block.count); }

    /** Resizes to n sections: new ones are cleared identities, existing ones keep coefficients and state. */
    void setSectionCount (int n);

    int getSectionCount() const noexcept { return count; }

    /** Count and coefficients of other; states of sections that already existed stay. */
    void copyCoefficients (const StereoBiquadCascade& other);

    /** Clears the state of every section. */
    void reset() noexcept;

    /** A cascade of the same count whose sections are the inverses 1/H(z) of this one's, states cleared.
        Only stable where this cascade's zeros lie inside the unit circle. */
    StereoBiquadCascade makeInverse() const;

    /** One section per analog section, bilinear-transformed at fc (fraction of the rate), states cleared. */
    static StereoBiquadCascade fromAnalog (const AnalogCascade& analog, double fc);

    /** Product of the sections' responses at f (fraction of the rate). */
    std::complex<double> responseAt (double f) const noexcept;

    StereoBiquad& operator[] (int i) noexcept { return sections[(size_t) i]; }
    const StereoBiquad& operator[] (int i) const noexcept { return sections[(size_t) i]; }

private:
    int count = 0;
    std::vector<StereoBiquad> sections;
};

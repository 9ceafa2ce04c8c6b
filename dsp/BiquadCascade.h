#pragma once

#include "dsp/AudioMemory.h"
#include "dsp/Biquad.h"

#include <complex>
#include <vector>

class AnalogCascade;

/** A series of second-order sections over a lane type (see Lane.h): `BiquadCascade` for one channel,
    `StereoBiquadCascade` for two. A new mono cascade holds one identity section, a new stereo one none
    (pass-through). Processing is allocation-free (audio thread); everything that changes the section
    count, the analog designs and the responses allocate (prepare or design time). */
template <typename Lane>
class BasicBiquadCascade
{
public:
    using Section = BasicBiquad<Lane>;

    BasicBiquadCascade() : count (isStereoLane<Lane> ? 0 : 1), sections ((size_t) count) {}

    /** x through sections 0 .. count - 1; x unchanged when the count is 0. */
    Lane processSample (Lane x) noexcept
    {
        for (int i = 0; i < count; ++i)
            x = sections[(size_t) i].processSample (x);
        return x;
    }

    Lane processFrame (Lane x) noexcept { return processSample (x); }

    /** n samples (or frames) from in to out (in == out allowed), section by section. */
    void processBlock (const Lane* in, Lane* out, int n) noexcept;

    /** A block's valid frames in place. */
    template <typename L = Lane, std::enable_if_t<isStereoLane<L>, int> = 0>
    void processStereoBlock (StereoBlock& block) noexcept { processBlock (block.frames, block.frames, block.count); }

    /** Resizes to n sections: new ones are cleared identities, existing ones keep coefficients and state. */
    void setSectionCount (int n);

    int getSectionCount() const noexcept { return count; }

    /** Count and coefficients of other; states of sections that already existed stay. */
    void copyCoefficients (const BasicBiquadCascade& other);

    /** Clears the state of every section. */
    void reset() noexcept;

    /** For each section i, the bilinear transform of analog section i at fc (fraction of the rate);
        states stay. The analog cascade needs at least as many sections. */
    void setFromAnalog (const AnalogCascade& analog, double fc) noexcept;

    /** One section per analog section, bilinear-transformed at fc (fraction of the rate), states cleared. */
    static BasicBiquadCascade fromAnalog (const AnalogCascade& analog, double fc);

    /** A cascade of the same count whose sections are the inverses 1/H(z) of this one's, states cleared.
        Only stable where this cascade's zeros lie inside the unit circle. */
    BasicBiquadCascade makeInverse() const;

    /** Chebyshev type I low-pass of order 2 x the current section count, corner (end of the ripple band)
        at fc (fraction of the rate), ripple in dB (> 0); the passband swings between 0 and +ripple dB. */
    void designChebyshev1LowPass (double fc, double rippleDb);

    /** Product of the sections' responses at f (fraction of the rate). */
    std::complex<double> responseAt (double f) const noexcept;

    /** Responses at each z^-1 point; out is resized to the number of points. */
    void responseAtPoints (const std::vector<std::complex<double>>& zPoints, std::vector<std::complex<double>>& out) const;

    Section& operator[] (int i) noexcept { return sections[(size_t) i]; }
    const Section& operator[] (int i) const noexcept { return sections[(size_t) i]; }

private:
    int count;
    AudioVector<Section> sections; // their states are written every sample
};

// The out-of-line members are compiled once, in BiquadCascade.cpp.
extern template class BasicBiquadCascade<double>;
extern template class BasicBiquadCascade<StereoFrame>;

/** One channel. */
using BiquadCascade = BasicBiquadCascade<double>;

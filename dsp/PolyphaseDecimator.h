#pragma once

#include "dsp/FirFilter.h"

#include <cstdint>

/** Stereo down-sampler by an integer factor (1 to 32): a windowed-sinc anti-alias filter evaluated only at
    the kept frames. Output frame m is the full-rate filter output at input frame m x factor.

    design and setTaps allocate (prepare time); process does not (audio thread).
*/
class PolyphaseDecimator
{
public:
    /** A windowed sinc of `taps` taps with its cutoff at half the output rate (spacing 2 x factor). */
    void design (int factor, int taps, int windowType);

    /** Copies count taps; the history gets count frames unless noHistory. An odd count whose last tap is exactly
        0 drops that tap. The factor stays. */
    void setTaps (const double* taps, std::uint32_t count, bool noHistory);

    void setFactor (int newFactor) noexcept { factor = newFactor; }
    int getFactor() const noexcept { return factor; }

    /** Zeroes the history. */
    void reset() noexcept { filter.reset(); }

    /** Reads factor x outFrames input frames and writes outFrames output frames. in and out may be the same
        buffer (the output never overtakes the input). */
    void process (const StereoFrame* in, StereoFrame* out, std::uint32_t outFrames) noexcept;

    const FirFilter& getFilter() const noexcept { return filter; }

private:
    FirFilter filter;
    int factor = 1;
};

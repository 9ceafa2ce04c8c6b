#pragma once

#include "dsp/AnalogCascade.h"
#include "dsp/StereoBiquadCascade.h"
#include "dsp/StereoBlock.h"

#include <array>
#include <complex>

/** The static excursion high-pass on left and right: 12, 18, 24, 48 or 72 dB/Oct.

    Recursive, no latency. Slopes 0 and 1 are Butterworth-like sections of order 2 and 3, slopes 2 to 4
    Chebyshev type II high-passes (60 dB stopband) of order 4, 8 and 12, all prewarped so the corner lands
    exactly on f. design only rewrites coefficients (states kept, so retuning does not click) and does not
    allocate: the prototypes are built at construction and the section list is sized for the largest slope.
    Life cycle: prepare (rate), design (from the parameter setter), reset, process per block (audio thread).
*/
class ExcursionHighPass
{
public:
    static constexpr int numSlopes = 5;
    static constexpr int maxSections = 6;

    ExcursionHighPass();

    /** Stores the base rate (Hz) the designs use. */
    void prepare (double sampleRate) noexcept { rate = sampleRate; }

    /** f = corner / rate (0 < f < 0.5), slopeIndex 0 "12 dB/Oct" .. 4 "72 dB/Oct"; other indexes change
        nothing. No allocation. */
    void design (double f, int slopeIndex) noexcept;

    void reset() noexcept { cascade.reset(); }

    void process (StereoBlock& block) noexcept { cascade.processStereoBlock (block); }

    int getSectionCount() const noexcept { return cascade.getSectionCount(); }

    /** Response of the current sections at f (fraction of the rate). Design time. */
    std::complex<double> responseAt (double f) const noexcept { return cascade.responseAt (f); }

    const StereoBiquadCascade& getCascade() const noexcept { return cascade; }

private:
    StereoBiquadCascade cascade;
    std::array<AnalogCascade, 3> chebyshevPrototypes; // 2, 4 and 6 sections
    double rate = 44100.0;
};

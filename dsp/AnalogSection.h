#pragma once

#include "dsp/Biquad.h"
#include "dsp/StereoBiquad.h"

#include <complex>

struct AnalogFirstOrder;

/** Analog second-order section H(s) = (N2 s^2 + N1 s + N0) / (D2 s^2 + D1 s + D0).

    Prototypes have their corner at s = j; the bilinear transform maps s = j exactly onto the normalised
    frequency fc (Hz / rate). Plain values: any thread; design time only.
*/
struct AnalogSection
{
    double N2 = 0.0, N1 = 0.0, N0 = 1.0;
    double D2 = 0.0, D1 = 0.0, D0 = 1.0;

    /** (0, 0, 1, 0, 0, 1). */
    static AnalogSection unity() noexcept { return {}; }

    static AnalogSection make (double n2, double n1, double n0, double d2, double d1, double d0) noexcept
    {
        return { n2, n1, n0, d2, d1, d0 };
    }

    /** (0, N1, N0, 0, D1, D0). */
    static AnalogSection fromFirstOrder (const AnalogFirstOrder& first) noexcept;

    /** H (j omega), omega in the section's own units; NaN where the divisor is exactly zero. */
    std::complex<double> responseAt (double omega) const noexcept;

    /** Prewarped bilinear transform at fc (fraction of the rate): a Biquad with cleared state.
        k = 1 / tan (pi fc). A section with no s^2 terms is transformed as a first-order section and one with
        no s terms at all is a plain gain, so no cancelled pole pair lands on z = -1. At or above half
        the rate (fc >= 0.5) the section becomes the plain gain N0 / D0. */
    Biquad bilinear (double fc) const noexcept;

    /** Writes bilinear (fc)'s coefficients into biquad (its state stays) and sets analogHzCopy to this
        section with s in rad/s (scaled by omega = 2 pi fc rate). */
    void toBiquad (double fc, double rate, Biquad& biquad, AnalogSection& analogHzCopy) const noexcept;

    /** The same for a stereo section. */
    void toStereoBiquad (double fc, double rate, StereoBiquad& stereoBiquad, AnalogSection& analogHzCopy) const noexcept;

    /** A copy with s -> s / omega. */
    AnalogSection scaled (double omega) const noexcept;

    bool operator== (const AnalogSection& o) const noexcept
    {
        return N2 == o.N2 && N1 == o.N1 && N0 == o.N0 && D2 == o.D2 && D1 == o.D1 && D0 == o.D0;
    }
};

#pragma once

#include "dsp/Biquad.h"
#include "dsp/OnePole.h"

struct AnalogSection;

/** The digital first-order result of a transform: the layout and processing of OnePole. */
using DigitalFirstOrder = OnePole;

/** Analog first-order section H(s) = (N1 s + N0) / (D1 s + D0), corner at s = j. Design time, any thread. */
struct AnalogFirstOrder
{
    double N1 = 0.0, N0 = 1.0;
    double D1 = 0.0, D0 = 1.0;

    /** Prewarped bilinear transform at fc (fraction of the rate), k = 1 / tan (pi fc), cleared state.
        A section with no s terms (or fc >= 0.5, where k = 0) becomes the plain gain N0 / D0 instead of a
        pole-zero pair on z = -1; a zero divisor D0 + k D1 gives the identity. */
    DigitalFirstOrder bilinear (double fc) const noexcept;

    /** Writes the first-order result as a Biquad (b2 = 0, A2 = 0; its state stays) and sets analogHzCopy
        to (0, N1 / omega, N0, 0, D1 / omega, D0) with omega = 2 pi fc rate. */
    void toBiquad (double fc, double rate, Biquad& biquad, AnalogSection& analogHzCopy) const noexcept;
};

#pragma once

#include "dsp/Biquad.h"

/** The section that turns programme into groove displacement, and its inverse.

    (1 + s T1)(1 + s T3) / ((1 + s T0)(1 + s T2)) with T1 3180 us, T2 318 us, T3 75 us and T0 = 1 / (2 pi 3 Hz),
    expressed in units of 75 us, bilinear-transformed with the 75 us corner exact and normalised to 0 dB at
    1 kHz. Multiplied by an excursion scale (metres per full scale at 1 kHz) it gives the lateral groove
    excursion in metres. The inverse section takes a limited excursion back to programme units.
    Design time only (message thread or prepare); returns sections with cleared state.
*/
struct ExcursionShaping
{
    /** Programme to displacement at the given rate (Hz). */
    static Biquad designShaper (double sampleRate);

    /** Displacement back to programme at the given rate (Hz). */
    static Biquad designInverseShaper (double sampleRate);

    /** The 75 us corner in Hz: 1 / (2 pi 75 us). */
    static constexpr double cornerHz = 2122.065907891938;
};

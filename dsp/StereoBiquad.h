#pragma once

#include "dsp/StereoBlock.h"
#include "dsp/StereoFrame.h"

#include <complex>

struct Biquad;

/** Stereo second-order section: one coefficient set, separate states per channel, both channels computed
    as one two-lane value. Direct form I, feedback stored negated (see Biquad). A new section is the
    identity with cleared state. Processing is allocation-free (audio thread). */
struct StereoBiquad
{
    StereoFrame x1, x2, y1, y2;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double a0 = 1.0;
    double A1 = 0.0, A2 = 0.0;

    /** One frame through the section. Audio thread. */
    StereoFrame processFrame (StereoFrame x) noexcept
    {
        const auto y = x * b0 + x1 * b1 + x2 * b2 + y1 * A1 + y2 * A2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    /** n frames from in to out (in == out allowed). Audio thread. */
    void processBlock (const StereoFrame* in, StereoFrame* out, int n) noexcept;

    /** A block's valid frames in place. Audio thread. */
    void processStereoBlock (StereoBlock& block) noexcept { processBlock (block.frames, block.frames, block.count); }

    /** Clears both states and makes the section the identity. */
    void initIdentity() noexcept;

    /** toUnitDc: both channels get the steady state of a constant input 1 (x = 1, y = DC gain), so a
        running level does not restart from silence; without it, or when the DC gain is undefined, the
        states are cleared. */
    void reset (bool toUnitDc = false) noexcept;

    /** Copies the coefficients; the states stay. */
    void copyCoefficients (const StereoBiquad& other) noexcept;
    void copyCoefficients (const Biquad& mono) noexcept;

    /** H at z = exp (j 2 pi f), f a fraction of the rate (see Biquad::responseAt). */
    std::complex<double> responseAt (double f) const noexcept;
};

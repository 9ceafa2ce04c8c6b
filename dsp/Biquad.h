#pragma once

#include "dsp/Lane.h"
#include "dsp/StereoBlock.h"

#include <complex>
#include <vector>

/** Second-order section, direct form I, 64-bit, over a lane type (see Lane.h): `Biquad` for one
    channel, `StereoBiquad` for two with one coefficient set and a state per channel.

    Transfer function (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). The feedback coefficients are
    stored negated (A1 = -a1, A2 = -a2), so y = b0 x + b1 x1 + b2 x2 + A1 y1 + A2 y2. A new section is the
    identity with cleared state. Processing is allocation-free (audio thread); responses allocate and are
    for design time. Frequencies are fractions of the sample rate (0.5 = half the rate).
*/
template <typename Lane>
struct BasicBiquad
{
    Lane x1 {}, x2 {};
    Lane y1 {}, y2 {};
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double a0 = 1.0; ///< always 1, not used in processing
    double A1 = 0.0, A2 = 0.0;

    /** One sample (or frame) through the section. Audio thread. */
    Lane processSample (Lane x) noexcept
    {
        const auto y = x * b0 + x1 * b1 + x2 * b2 + y1 * A1 + y2 * A2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    Lane processFrame (Lane x) noexcept { return processSample (x); }

    /** n samples (or frames) from in to out (in == out allowed). Audio thread. */
    void processBlock (const Lane* in, Lane* out, int n) noexcept;

    /** A block's valid frames in place. Audio thread. */
    template <typename L = Lane, std::enable_if_t<isStereoLane<L>, int> = 0>
    void processStereoBlock (StereoBlock& block) noexcept { processBlock (block.frames, block.frames, block.count); }

    /** Clears the state and makes the section the identity. */
    void initIdentity() noexcept
    {
        x1 = x2 = y1 = y2 = Lane {};
        b0 = 1.0;
        b1 = b2 = 0.0;
        a0 = 1.0;
        A1 = A2 = 0.0;
    }

    /** Clears the state; coefficients stay. toUnitDc: every lane gets the steady state of a constant
        input 1 (x = 1, y = DC gain) instead, so a running level does not restart from silence; where the
        DC gain is undefined the state is cleared. */
    void reset (bool toUnitDc = false) noexcept
    {
        const auto den = 1.0 - A1 - A2;

        if (toUnitDc && den != 0.0)
        {
            x1 = x2 = broadcastLane<Lane> (1.0);
            y1 = y2 = broadcastLane<Lane> ((b0 + b1 + b2) / den);
        }
        else
        {
            x1 = x2 = y1 = y2 = Lane {};
        }
    }

    /** Copies the six coefficients of another section (of either lane type); the state stays
        (retuning without a click). */
    template <typename OtherLane>
    void copyCoefficients (const BasicBiquad<OtherLane>& other) noexcept
    {
        b0 = other.b0;
        b1 = other.b1;
        b2 = other.b2;
        a0 = other.a0;
        A1 = other.A1;
        A2 = other.A2;
    }

    /** True for b0 = 1 and every other coefficient 0. */
    bool isIdentity() const noexcept;

    /** H at z = exp (j 2 pi f), f a fraction of the rate. Where the denominator vanishes (|D| <= 1e-9)
        the quotient of the derivatives with respect to z^-1 is returned instead of infinity. */
    std::complex<double> responseAt (double f) const noexcept;

    /** H at z^-1 = each given point (see FrequencyGrid); out is resized to the number of points. */
    void responseAtPoints (const std::vector<std::complex<double>>& zPoints, std::vector<std::complex<double>>& out) const;

    /** H at one point z^-1 of the coefficients given. */
    static std::complex<double> responseAtPoint (std::complex<double> zInverse,
                                                 double b0, double b1, double b2, double A1, double A2) noexcept;
};

// The out-of-line members are compiled once, in Biquad.cpp.
extern template struct BasicBiquad<double>;
extern template struct BasicBiquad<StereoFrame>;

/** One channel. */
using Biquad = BasicBiquad<double>;

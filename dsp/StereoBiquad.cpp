/*
 * Runs and sets up a direct-form second-order section whose past two inputs and outputs are kept
 * per channel. Copying coefficients leaves that history alone, so a running filter can be retuned
 * without clearing it.
 */
#include "dsp/StereoBiquad.h"

#include "dsp/Biquad.h"

void StereoBiquad::processBlock (const StereoFrame* in, StereoFrame* out, int n) noexcept
{
    auto sx1 = x1, sx2 = x2, sy1 = y1, sy2 = y2;

    for (int i = 0; i < n; ++i)
    {
        const auto x = in[i];
        // The feedback terms are added, so A1 and A2 carry the opposite sign to the denominator's
        // coefficients. x was copied first, so in and out may be the same buffer.
        const auto y = x * b0 + sx1 * b1 + sx2 * b2 + sy1 * A1 + sy2 * A2;
        sx2 = sx1;
        sx1 = x;
        sy2 = sy1;
        sy1 = y;
        out[i] = y;
    }

    x1 = sx1;
    x2 = sx2;
    y1 = sy1;
    y2 = sy2;
}

void StereoBiquad::initIdentity() noexcept
{
    x1 = x2 = y1 = y2 = {};
    b0 = 1.0;
    b1 = b2 = 0.0;
    a0 = 1.0;
    A1 = A2 = 0.0;
}

void StereoBiquad::reset (bool toUnitDc) noexcept
{
    const auto den = 1.0 - A1 - A2;

    if (toUnitDc && den != 0.0)
    {
        x1 = x2 = StereoFrame::broadcast (1.0);
        // The output that a constant input of 1 settles to; with den = 0 there is none, and the
        // state is cleared instead.
        y1 = y2 = StereoFrame::broadcast ((b0 + b1 + b2) / den);
    }
    else
    {
        x1 = x2 = y1 = y2 = {};
    }
}

void StereoBiquad::copyCoefficients (const StereoBiquad& other) noexcept
{
    b0 = other.b0;
    b1 = other.b1;
    b2 = other.b2;
    a0 = other.a0;
    A1 = other.A1;
    A2 = other.A2;
}

void StereoBiquad::copyCoefficients (const Biquad& mono) noexcept
{
    b0 = mono.b0;
    b1 = mono.b1;
    b2 = mono.b2;
    a0 = mono.a0;
    A1 = mono.A1;
    A2 = mono.A2;
}

std::complex<double> StereoBiquad::responseAt (double f) const noexcept
{
    return Biquad::responseAtPoint (std::polar (1.0, -2.0 * 3.141592653589793 * f), b0, b1, b2, A1, A2);
}

/*
 * Turns an analog first-order section into digital coefficients, then offers them in biquad form
 * together with the analog section rescaled to rad/s.
 */
#include "dsp/AnalogFirstOrder.h"

#include "dsp/AnalogSection.h"
#include "dsp/Biquad.h"

#include <cmath>

namespace
{
    constexpr double pi = 3.141592653589793;
}

DigitalFirstOrder AnalogFirstOrder::bilinear (double fc) const noexcept
{
    const auto w = 2.0 * pi * fc;
    // Past half the rate the tangent turns negative, so 0 marks that range and selects the plain
    // gain below.
    const auto k = w < pi ? 1.0 / std::tan (0.5 * w) : 0.0;

    DigitalFirstOrder d;

    if (k == 0.0 || (N1 == 0.0 && D1 == 0.0))
    {
        d.b0 = N0 / D0;
        d.b1 = 0.0;
        d.A1 = 0.0;
        return d;
    }

    const auto divisor = D0 + k * D1;

    if (divisor == 0.0)
        return d; // identity

    // For 1 / (s + 1) at fc = 0.25, k is 1 and the divisor 2: b0 = b1 = 0.5 and A1 = 0.
    d.b0 = (N0 + k * N1) / divisor;
    d.b1 = (N0 - k * N1) / divisor;
    // Negated because A1 is added to the output, not subtracted, when the filter runs.
    d.A1 = -(D0 - k * D1) / divisor;
    return d;
}

void AnalogFirstOrder::toBiquad (double fc, double rate, Biquad& biquad, AnalogSection& analogHzCopy) const noexcept
{
    const auto d = bilinear (fc);
    biquad.b0 = d.b0;
    biquad.b1 = d.b1;
    biquad.b2 = 0.0;
    biquad.a0 = 1.0;
    biquad.A1 = d.A1;
    biquad.A2 = 0.0;

    const auto omega = 2.0 * pi * fc * rate;
    analogHzCopy = AnalogSection::make (0.0, N1 / omega, N0, 0.0, D1 / omega, D0);
}

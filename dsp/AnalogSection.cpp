#include "dsp/AnalogSection.h"

#include "dsp/AnalogFirstOrder.h"
#include "dsp/ComplexMath.h"
#include "dsp/StereoBiquad.h"

#include <cmath>

namespace
{
    constexpr double pi = 3.141592653589793;
}

AnalogSection AnalogSection::fromFirstOrder (const AnalogFirstOrder& first) noexcept
{
    return make (0.0, first.N1, first.N0, 0.0, first.D1, first.D0);
}

std::complex<double> AnalogSection::responseAt (double omega) const noexcept
{
    const auto w2 = omega * omega;
    return safeComplexDivide ({ N0 - N2 * w2, N1 * omega }, { D0 - D2 * w2, D1 * omega });
}

Biquad AnalogSection::bilinear (double fc) const noexcept
{
    const auto w = 2.0 * pi * fc;
    const auto k = w < pi ? 1.0 / std::tan (0.5 * w) : 0.0;

    // At or above half the rate only the DC gain is left to keep.
    if (k == 0.0)
    {
        Biquad b;
        b.b0 = N0 / D0;
        return b;
    }

    // Without s^2 terms the second-order transform would add a pole and a zero at z = -1 that cancel
    // only on paper; the first-order transform gives the same response without them.
    if (N2 == 0.0 && D2 == 0.0)
    {
        const auto first = AnalogFirstOrder { N1, N0, D1, D0 }.bilinear (fc);
        Biquad b;
        b.b0 = first.b0;
        b.b1 = first.b1;
        b.A1 = first.A1;
        return b;
    }

    const auto k2 = k * k;
    const auto a0n = D2 * k2 + D1 * k + D0;

    Biquad b;
    b.b0 = (N2 * k2 + N1 * k + N0) / a0n;
    b.b1 = 2.0 * (N0 - N2 * k2) / a0n;
    b.b2 = (N2 * k2 - N1 * k + N0) / a0n;
    b.a0 = 1.0;
    b.A1 = -2.0 * (D0 - D2 * k2) / a0n;
    b.A2 = -(D2 * k2 - D1 * k + D0) / a0n;
    return b;
}

void AnalogSection::toBiquad (double fc, double rate, Biquad& biquad, AnalogSection& analogHzCopy) const noexcept
{
    biquad.copyCoefficients (bilinear (fc));
    analogHzCopy = scaled (2.0 * pi * fc * rate);
}

void AnalogSection::toStereoBiquad (double fc, double rate, StereoBiquad& stereoBiquad, AnalogSection& analogHzCopy) const noexcept
{
    stereoBiquad.copyCoefficients (bilinear (fc));
    analogHzCopy = scaled (2.0 * pi * fc * rate);
}

AnalogSection AnalogSection::scaled (double omega) const noexcept
{
    return make (N2 / (omega * omega), N1 / omega, N0, D2 / (omega * omega), D1 / omega, D0);
}

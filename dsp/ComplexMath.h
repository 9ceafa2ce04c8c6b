#pragma once

#include <cmath>
#include <complex>
#include <limits>

/** Overflow-safe complex division (Smith's method). A zero divisor gives NaN in both parts instead of
    infinity, so a response evaluated exactly on a pole is recognisable. Any thread. */
inline std::complex<double> safeComplexDivide (std::complex<double> a, std::complex<double> b) noexcept
{
    const auto br = b.real();
    const auto bi = b.imag();

    if (br == 0.0 && bi == 0.0)
    {
        const auto nan = std::numeric_limits<double>::quiet_NaN();
        return { nan, nan };
    }

    if (std::abs (br) >= std::abs (bi))
    {
        const auto r = bi / br;
        const auto d = br + bi * r;
        return { (a.real() + a.imag() * r) / d, (a.imag() - a.real() * r) / d };
    }

    const auto r = br / bi;
    const auto d = bi + br * r;
    return { (a.real() * r + a.imag()) / d, (a.imag() * r - a.real()) / d };
}

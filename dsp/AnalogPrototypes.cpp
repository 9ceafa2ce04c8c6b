/*
 * Computes Butterworth and Chebyshev sections from their pole positions and chains them into
 * cascades. Each design function asks for sections 1 to sectionCount at twice that order, so one
 * section covers a conjugate pole pair. The finished prototype can be flipped to high-pass, scaled
 * to rad/s or handed to the stereo cascade as digital coefficients.
 */
#include "dsp/AnalogPrototypes.h"

#include "dsp/StereoBiquadCascade.h"

#include <cmath>
#include <complex>

namespace
{
    constexpr double pi = 3.141592653589793;
}

AnalogSection multiplyFirstOrder (const AnalogFirstOrder& a, const AnalogFirstOrder& b) noexcept
{
    // Multiplies out the polynomials: two 1 / (s + 1) sections give 1 / (s^2 + 2 s + 1).
    return AnalogSection::make (a.N1 * b.N1, a.N1 * b.N0 + a.N0 * b.N1, a.N0 * b.N0,
                                a.D1 * b.D1, a.D1 * b.D0 + a.D0 * b.D1, a.D0 * b.D0);
}

AnalogCascade makeUnitySections (int count)
{
    // A negative count gives an empty cascade; cast directly, it would become a huge size.
    return AnalogCascade (std::vector<AnalogSection> ((size_t) std::max (0, count), AnalogSection::unity()));
}

AnalogSection butterworthSection (int k, int order) noexcept
{
    // For k up to half the order the angle lies between pi / 2 and pi, so the cosine is negative
    // and the poles are stable. Order 2, k = 1 gives 3 pi / 4 and an s coefficient of 1.41421.
    const auto angle = (double) (2 * k + order - 1) / (double) (2 * order) * pi;
    return AnalogSection::make (0.0, 0.0, 1.0, 1.0, -2.0 * std::cos (angle), 1.0);
}

AnalogSection chebyshev1Section (int k, int order, double rippleDb) noexcept
{
    const auto theta = (double) (2 * k - 1) * pi / (double) (2 * order);
    // A ripple of 0 dB would make epsilon 0 and the next line divide by it; 1 dB gives about
    // 0.5088.
    const auto epsilon = std::sqrt (std::pow (10.0, rippleDb / 10.0) - 1.0);
    const auto v = std::asinh (1.0 / epsilon) / (double) order;
    const auto sigma = -std::sin (theta) * std::sinh (v);
    const auto omega = std::cos (theta) * std::cosh (v);
    // The pole's squared distance from the origin, used above and below the line so that the gain
    // at DC is 1.
    const auto m = sigma * sigma + omega * omega;
    return AnalogSection::make (0.0, 0.0, m, 1.0, -2.0 * sigma, m);
}

double chebyshev2StopbandScale (int order, double stopbandDb) noexcept
{
    // acosh needs h of at least 1, hence the lower limit on stopbandDb. For order 2 and 40 dB, h
    // is 99.995 and the scale about 7.106.
    const auto h = std::sqrt (std::pow (10.0, stopbandDb / 10.0) - 1.0);
    return std::cosh (std::acosh (h) / (double) order);
}

AnalogSection chebyshev2Section (int k, int order, double stopbandDb) noexcept
{
    const auto theta = (double) (2 * k - 1) * pi / (double) (2 * order);
    const auto h = std::sqrt (std::pow (10.0, stopbandDb / 10.0) - 1.0);
    const auto v = std::asinh (h) / (double) order;
    const std::complex<double> p { -std::sin (theta) * std::sinh (v), std::cos (theta) * std::cosh (v) };
    const auto q = 1.0 / p;
    const auto g = 1.0 / std::norm (q);
    const auto S = chebyshev2StopbandScale (order, stopbandDb);
    const auto c = std::cos (theta);
    // The zeros fall at s = jS / c, beyond S because c is below 1: about 10.05 for order 2 and 40
    // dB. The factors of S move the corner to s = j.
    return AnalogSection::make (c * c / (S * S), 0.0, 1.0, g / (S * S), -2.0 * q.real() * g / S, 1.0);
}

void designButterworthCascade (AnalogCascade& out, int sectionCount)
{
    out.clear();
    for (int k = 1; k <= sectionCount; ++k)
        out.add (butterworthSection (k, 2 * sectionCount));
}

void designChebyshev1Cascade (AnalogCascade& out, int sectionCount, double rippleDb)
{
    out.clear();
    for (int k = 1; k <= sectionCount; ++k)
        out.add (chebyshev1Section (k, 2 * sectionCount, rippleDb));
}

void designChebyshev2Cascade (AnalogCascade& out, int sectionCount, double stopbandDb)
{
    out.clear();
    for (int k = 1; k <= sectionCount; ++k)
        out.add (chebyshev2Section (k, 2 * sectionCount, stopbandDb));
}

AnalogCascade designChebyshev2HighPassPrototype (int sectionCount, double stopbandDb)
{
    AnalogCascade lowPass, highPass;
    designChebyshev2Cascade (lowPass, sectionCount, stopbandDb);
    // Full attenuation, which began at S and ran upwards, now runs from 1 / S down to DC.
    lowPass.toHighPass (highPass);
    return highPass;
}

AnalogCascade scaleAnalogCascade (const AnalogCascade& cascade, double omega)
{
    AnalogCascade out;
    for (int i = 0; i < cascade.size(); ++i)
        out.add (cascade[i].scaled (omega));
    return out;
}

void designStereoCascadeFromAnalog (const AnalogCascade& cascade, double fc, double rate,
                                    StereoBiquadCascade& stereoCascade, AnalogCascade& analogHzCascade)
{
    stereoCascade.copyCoefficients (StereoBiquadCascade::fromAnalog (cascade, fc));
    // fc times rate is the corner in Hz: 0.1 at 48000 gives 4800 Hz, or about 30159 rad/s.
    analogHzCascade = scaleAnalogCascade (cascade, 2.0 * pi * fc * rate);
}

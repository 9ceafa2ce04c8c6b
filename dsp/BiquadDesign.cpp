/*
 * Turns a corner frequency, with Q and gain where they apply, into coefficients for second-order
 * and one-pole filters. Frequencies are fractions of the sample rate, and a corner beyond half the
 * rate yields a fixed result instead of the formula. The formulas divide by the unnormalised
 * leading denominator term, so the stored one is 1. The last two functions only derive a corner
 * and hand it to the one-pole low-pass.
 */
#include "dsp/BiquadDesign.h"

#include <cmath>

namespace
{
    constexpr double pi = 3.141592653589793;

    // Takes true a1, a2 and stores them negated, as every section record does.
    Biquad makeSection (double b0, double b1, double b2, double a1, double a2) noexcept
    {
        Biquad b;
        b.b0 = b0;
        b.b1 = b1;
        b.b2 = b2;
        b.a0 = 1.0;
        b.A1 = -a1;
        b.A2 = -a2;
        return b;
    }

    Biquad plainGain (double gain) noexcept
    {
        return makeSection (gain, 0.0, 0.0, 0.0, 0.0);
    }
}

Biquad designLowPassBiquad (double f, double Q) noexcept
{
    if (f >= 0.5)
        return plainGain (1.0);

    // The cotangent is the bilinear transform's prewarping, which puts the corner exactly at f.
    // For f = 0.25 and Q = 0.7071, k = 1 and d = 3.414, so b0 = 0.293, a1 = 0 and a2 = 0.172; the
    // DC gain is 4 x 0.293 / 1.172 = 1.
    const auto k = 1.0 / std::tan (pi * f);
    const auto d = k / Q + k * k + 1.0;
    return makeSection (1.0 / d, 2.0 / d, 1.0 / d, 2.0 * (1.0 - k * k) / d, (k * k - k / Q + 1.0) / d);
}

Biquad designHighPassBiquad (double f, double Q) noexcept
{
    if (f > 0.5)
        return plainGain (0.0);

    const auto w = 2.0 * pi * f;
    const auto cw = std::cos (w);
    const auto alpha = std::sin (w) / (2.0 * Q);
    const auto d = 1.0 + alpha;
    // The numerator weights 1, -2, 1 sum to 0, so DC is blocked.
    return makeSection ((1.0 + cw) / 2.0 / d, -(1.0 + cw) / d, (1.0 + cw) / 2.0 / d, -2.0 * cw / d, (1.0 - alpha) / d);
}

Biquad designLowShelfBiquad (double f, double Q, double linearGain) noexcept
{
    // The shelf then covers the whole band, so its gain applies everywhere.
    if (f >= 0.5)
        return plainGain (linearGain);

    // The gain enters as its square root: linearGain = 4 gives A = 2, and the formula reaches A x
    // A = 4 at DC and 1 at half the rate.
    const auto A = std::sqrt (linearGain);
    const auto w = 2.0 * pi * f;
    const auto cw = std::cos (w);
    const auto alpha = std::sin (w) / (2.0 * Q);
    const auto s = 2.0 * std::sqrt (A) * alpha;
    const auto d = (A + 1.0) + (A - 1.0) * cw + s;
    return makeSection (A * ((A + 1.0) - (A - 1.0) * cw + s) / d,
                        2.0 * A * ((A - 1.0) - (A + 1.0) * cw) / d,
                        A * ((A + 1.0) - (A - 1.0) * cw - s) / d,
                        -2.0 * ((A - 1.0) + (A + 1.0) * cw) / d,
                        ((A + 1.0) + (A - 1.0) * cw - s) / d);
}

Biquad designHighShelfBiquad (double f, double Q, double linearGain) noexcept
{
    if (f >= 0.5)
        return plainGain (1.0);

    const auto A = std::sqrt (linearGain);
    const auto w = 2.0 * pi * f;
    const auto cw = std::cos (w);
    const auto alpha = std::sin (w) / (2.0 * Q);
    const auto s = 2.0 * std::sqrt (A) * alpha;
    // Mirrors the low shelf by flipping the sign of each cosine term, so DC stays at 1 and half
    // the rate gets linearGain.
    const auto d = (A + 1.0) - (A - 1.0) * cw + s;
    return makeSection (A * ((A + 1.0) + (A - 1.0) * cw + s) / d,
                        -2.0 * A * ((A - 1.0) + (A + 1.0) * cw) / d,
                        A * ((A + 1.0) + (A - 1.0) * cw - s) / d,
                        2.0 * ((A - 1.0) - (A + 1.0) * cw) / d,
                        ((A + 1.0) - (A - 1.0) * cw - s) / d);
}

Biquad designPeakBiquad (double f, double Q, double linearGain) noexcept
{
    if (f >= 0.5)
        return plainGain (1.0);

    const auto A = std::sqrt (linearGain);
    const auto w = 2.0 * pi * f;
    const auto cw = std::cos (w);
    const auto alpha = std::sin (w) / (2.0 * Q);
    const auto d = 1.0 + alpha / A;
    // At f the gain is (alpha x A) / (alpha / A) = linearGain; with linearGain = 1 numerator and
    // denominator coincide and the response is flat.
    return makeSection ((1.0 + alpha * A) / d, -2.0 * cw / d, (1.0 - alpha * A) / d, -2.0 * cw / d, (1.0 - alpha / A) / d);
}

Biquad designBesselLowPassBiquad (double f) noexcept
{
    if (f >= 0.5)
        return plainGain (1.0);

    const auto w = 2.0 * pi * f;
    const auto cw = std::cos (w);
    // Bilinear form of 3 / (s^2 + 3s + 3) with s = j placed at f. The gain there is 3 / |2 + 3j| =
    // 0.83, about -1.6 dB, so f is not the -3 dB point.
    const auto e = 4.0 - 2.0 * cw;
    const auto g = 3.0 * std::sin (w);
    const auto b0 = 3.0 * (1.0 - cw) / (e + g);
    return makeSection (b0, 2.0 * b0, b0, (4.0 - 8.0 * cw) / (e + g), (e - g) / (e + g));
}

OnePole designOnePoleLowPass (double f) noexcept
{
    OnePole p;

    if (f >= 0.5)
        return p;

    const auto k = 1.0 / std::tan (pi * f);
    // At f = 0.25, k = 1, so b0 = b1 = 0.5 and A1 = 0: a two-sample average.
    p.b0 = p.b1 = 1.0 / (1.0 + k);
    p.A1 = (k - 1.0) / (k + 1.0);
    return p;
}

OnePole designOnePoleHighPass (double f) noexcept
{
    OnePole p;

    if (f >= 0.5)
    {
        p.b0 = p.b1 = p.A1 = 0.0;
        return p;
    }

    const auto lp = designOnePoleLowPass (f);
    // Input minus low-pass over the same pole, so the two outputs add up to the input. At f = 0.25
    // this gives b0 = 0.5, b1 = -0.5.
    p.b0 = 1.0 - lp.b0;
    p.b1 = -lp.b1 - lp.A1;
    p.A1 = lp.A1;
    return p;
}

OnePole designOnePoleLowPassBySettleTime (double seconds, double sampleRate) noexcept
{
    const auto fc = 0.732936 / (seconds * sampleRate);
    // A zero time makes fc infinite and ends in the default OnePole; NaN needs its own test
    // because it fails every comparison.
    return fc >= 0.5 || std::isnan (fc) ? OnePole {} : designOnePoleLowPass (fc);
}

OnePole designOnePoleLowPassForMovingAverage (double n) noexcept
{
    // n = 2 gives 0.4429 / 1.732 = 0.256. n = 1 divides by 0 and a smaller positive n gives NaN;
    // both end in the default OnePole.
    const auto fc = 0.442947 / std::sqrt (n * n - 1.0);
    return fc >= 0.5 || std::isnan (fc) ? OnePole {} : designOnePoleLowPass (fc);
}

/*
 * Builds each curve as a ratio of two products of first-order factors, given by time constants.
 * curveSection picks up to two factors above and two below and expands them into an analog
 * second-order section; designNormalised makes that digital and divides out its gain at 1 kHz. The
 * two public functions differ in the target type and in the seed base they pass on, and both hand
 * back the gain that was removed.
 */
#include "dsp/RiaaDesign.h"

#include "dsp/AnalogSection.h"
#include "dsp/Biquad.h"
#include "dsp/StereoBiquad.h"
#include "dsp/ToleranceRandom.h"

#include <cmath>

namespace
{
    constexpr double pi = 3.141592653589793;
    constexpr double T1 = 0.00318;
    constexpr double T2 = 0.000318;
    constexpr double T3 = 0.000075;
    constexpr double T0 = 0.05305164769729845;
    constexpr double cornerHz = 2122.065907891938; // 1 / (2 pi T3)

    struct Factor
    {
        double t = 0.0; // 1 + s t; t = 0 is the factor 1
    };

    // (1 + s a)(1 + s b) = a b s^2 + (a + b) s + 1
    void expand (Factor a, Factor b, double& square, double& linear) noexcept
    {
        square = a.t * b.t;
        linear = a.t + b.t;
    }

    AnalogSection curveSection (int curve, double sampleRate, double tolerance, std::uint64_t seedBase) noexcept
    {
        // Puts a pole just below half the sample rate, to bound the curves that would otherwise
        // keep rising: at 48000 Hz it sits at 23520 Hz, so Tn is about 6.77 us.
        const auto Tn = 1.0 / (0.49 * sampleRate * 2.0 * pi);

        Factor n1, n2, d1, d2;

        switch (curve)
        {
            case 0: n1 = { T1 }; n2 = { T3 }; d1 = { T2 }; d2 = { Tn }; break;
            case 1: n1 = { T2 }; d1 = { T1 }; d2 = { T3 }; break;
            case 2: n1 = { T1 }; n2 = { T3 }; d1 = { T0 }; d2 = { T2 }; break;
            case 3: n1 = { T0 }; n2 = { T2 }; d1 = { T1 }; d2 = { T3 }; break;
            case 4:
            {
                ToleranceRandom r (seedBase + 1, tolerance);
                const auto t1 = r.vary (T1), t2 = r.vary (T2), t3 = r.vary (T3);
                // Also bounded by the Tn pole: without it the section's second pole lands on z = -1.
                n1 = { t1 }; n2 = { t3 }; d1 = { t2 }; d2 = { Tn };
                break;
            }
            case 5:
            {
                ToleranceRandom r (seedBase + 2, tolerance);
                // The draw order here is T1, T3, T2, unlike the recording cases; reordering the
                // calls would give each constant another deviation for the same seed.
                const auto t1 = r.vary (T1), t3 = r.vary (T3), t2 = r.vary (T2);
                n1 = { t2 }; d1 = { t1 }; d2 = { t3 };
                break;
            }
            case 6:
            {
                ToleranceRandom r (seedBase + 3, tolerance);
                const auto t1 = r.vary (T1), t2 = r.vary (T2), t3 = r.vary (T3);
                n1 = { t1 }; n2 = { t3 }; d1 = { T0 }; d2 = { t2 };
                break;
            }
            case 7:
            {
                ToleranceRandom r (seedBase + 4, tolerance);
                const auto t1 = r.vary (T1), t3 = r.vary (T3), t2 = r.vary (T2);
                n1 = { T0 }; n2 = { t2 }; d1 = { t1 }; d2 = { t3 };
                break;
            }
            // The factors left out stay at t = 0, so both squared terms vanish and the section is
            // first order.
            case 8: n1 = { T0 }; d1 = { Tn }; break;
            default: break;
        }

        double c, e, d, b;
        // For curve 1 this gives c = 0, e = T2, d = T1 T3 and b = T1 + T3, which in units of T3
        // makes (4.24 s + 1) / (42.4 s^2 + 43.4 s + 1).
        expand (n1, n2, c, e);
        expand (d1, d2, d, b);

        // In units of T3, so the 75 us corner sits at s = j.
        return AnalogSection::make (c / (T3 * T3), e / T3, 1.0, d / (T3 * T3), b / T3, 1.0);
    }

    Biquad designNormalised (int curve, double sampleRate, double tolerance, std::uint64_t seedBase, double& gainAt1k) noexcept
    {
        auto section = curveSection (curve, sampleRate, tolerance, seedBase).bilinear (cornerHz / sampleRate);
        gainAt1k = std::abs (section.responseAt (1000.0 / sampleRate));

        // Scaling only the feed-forward side leaves the poles alone. Playback has a gain of about
        // 0.1 at 1 kHz, so its b values grow about tenfold.
        const auto norm = 1.0 / gainAt1k;
        section.b0 *= norm;
        section.b1 *= norm;
        section.b2 *= norm;
        return section;
    }
}

double designRiaaStereoBiquad (StereoBiquad& stereoBiquad, int curve, double sampleRate, double tolerance) noexcept
{
    double g = 1.0;
    // The fixed seed base 0 gives stereo sections with equal arguments equal deviations.
    stereoBiquad.copyCoefficients (designNormalised (curve, sampleRate, tolerance, 0, g));
    return g;
}

double designRiaaBiquad (Biquad& biquad, int curve, double sampleRate, double tolerance, std::uint64_t seedBase) noexcept
{
    double g = 1.0;
    biquad.copyCoefficients (designNormalised (curve, sampleRate, tolerance, seedBase, g));
    return g;
}

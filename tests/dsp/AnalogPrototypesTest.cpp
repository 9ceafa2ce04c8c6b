/*
 * Checks analog filter prototypes and their conversion to digital filters against closed formulas
 * and published values. The prototypes are cascades of second-order sections with their edge at 1
 * rad/s. The tests first compare Butterworth and Chebyshev magnitudes, then the high-pass and
 * scaling operations, and last the bilinear transform of single sections and whole cascades.
 * Digital frequencies are fractions of the sample rate, and analog ones are in rad/s.
 */
#include "dsp/AnalogPrototypes.h"
#include "dsp/BiquadCascade.h"
#include "dsp/FrequencyGrid.h"
#include "dsp/LevelConversion.h"
#include "dsp/StereoBiquadCascade.h"
#include "tests/support/TestSupport.h"

#include <complex>

namespace
{
    constexpr double pi = 3.141592653589793;

    // Chebyshev polynomial T_n (x) for any real x.
    double chebyshevT (int n, double x)
    {
        // acos is defined only up to 1 in magnitude; beyond that the cosh form below continues the
        // same polynomial.
        if (std::abs (x) <= 1.0)
            return std::cos (n * std::acos (x));
        const auto t = std::cosh (n * std::acosh (std::abs (x)));
        // Odd degrees are odd functions: T_3 (-2) is -26 where T_3 (2) is 26. The cosh form sees
        // only the magnitude, so the sign is put back here.
        return (x < 0 && n % 2 == 1) ? -t : t;
    }

    double magnitudeDb (const AnalogCascade& c, double omega)
    {
        return gainToDecibels (std::abs (c.responseAt (omega)));
    }

    // Covers DC, the passband, the edge at 1 and the range well above it.
    const double omegas[] { 0.0, 0.1, 0.5, 0.9, 1.0, 1.3, 2.0, 5.0, 20.0 };
}

TEST (AnalogPrototypes, ButterworthMatchesTheMaximallyFlatMagnitude)
{
    for (int sections = 1; sections <= 5; ++sections)
    {
        AnalogCascade c;
        designButterworthCascade (c, sections);
        ASSERT_EQ (c.size(), sections);
        // A section contributes two poles, so the order is twice the section count.
        const auto n = 2 * sections;

        for (auto w : omegas)
            EXPECT_NEAR (std::abs (c.responseAt (w)), 1.0 / std::sqrt (1.0 + std::pow (w, 2 * n)), 1e-12) << n << " " << w;

        // At the edge the formula gives 1 / sqrt (2) for whatever order, hence the same -3.01 dB
        // in all passes.
        EXPECT_NEAR (magnitudeDb (c, 1.0), -3.0103, 1e-4);
    }

    // Published fourth-order Butterworth: s^2 + 0.765367 s + 1 and s^2 + 1.847759 s + 1.
    AnalogCascade c;
    designButterworthCascade (c, 2);
    // The order of the sections is checked too: the pair with the least damping comes first.
    EXPECT_NEAR (c[0].D1, 0.765367, 1e-6);
    EXPECT_NEAR (c[1].D1, 1.847759, 1e-6);
}

TEST (AnalogPrototypes, ChebyshevTypeOneMatchesTheEquirippleMagnitudeAndPublishedPoles)
{
    for (double ripple : { 0.1, 0.5, 1.0, 3.0 })
    {
        for (int sections = 1; sections <= 4; ++sections)
        {
            AnalogCascade c;
            designChebyshev1Cascade (c, sections, ripple);
            const auto n = 2 * sections;
            // The squared ripple factor: 1 dB gives 10^0.1 - 1 = 0.2589.
            const auto e2 = std::pow (10.0, ripple / 10.0) - 1.0;

            // Normalised to 0 dB at DC, so the passband swings between 0 and +ripple dB.
            for (auto w : omegas)
            {
                const auto t = chebyshevT (n, w);
                // T_n (0) is 1 or -1 for even n, so the numerator 1 + e2 makes the gain at DC
                // exactly 1. Where T_n is 0 the gain is sqrt (1 + e2), which is the ripple in dB.
                EXPECT_NEAR (std::abs (c.responseAt (w)), std::sqrt ((1.0 + e2) / (1.0 + e2 * t * t)), 1e-10) << ripple << " " << n << " " << w;
            }

            EXPECT_NEAR (magnitudeDb (c, 0.0), 0.0, 1e-12);
            EXPECT_NEAR (magnitudeDb (c, 1.0), 0.0, 1e-10);
            // cos (pi / (2 n)) is the largest zero of T_n, for order 4 about 0.924.
            EXPECT_NEAR (magnitudeDb (c, std::cos (pi / (2 * n))), ripple, 1e-9); // a passband peak
        }
    }

    // Published poles, 1 dB ripple, order 4: -0.1395 +- j0.9834 and -0.3369 +- j0.4073.
    AnalogCascade c;
    designChebyshev1Cascade (c, 2, 1.0);
    // For s^2 + D1 s + D0 with a complex pole pair, the real part is -D1 / 2 and D0 is the squared
    // distance from the origin. The first pair gives 0.0195 + 0.9671 = 0.9865.
    EXPECT_NEAR (-c[0].D1 / 2, -0.1395, 1e-4);
    EXPECT_NEAR (c[0].D0, 0.1395 * 0.1395 + 0.9834 * 0.9834, 2e-4);
    EXPECT_NEAR (-c[1].D1 / 2, -0.3369, 1e-4);
    EXPECT_NEAR (c[1].D0, 0.3369 * 0.3369 + 0.4073 * 0.4073, 2e-4);
}

TEST (AnalogPrototypes, ChebyshevTypeTwoMatchesTheInverseChebyshevMagnitude)
{
    // The stopband edge when the -3 dB point sits at 1: cosh (acosh (sqrt (10^6 - 1)) / 4) = cosh
    // (1.9002) = 3.4185.
    EXPECT_NEAR (chebyshev2StopbandScale (4, 60.0), 3.41847, 1e-5);

    for (double stopband : { 20.0, 60.0, 96.0 })
    {
        for (int sections = 1; sections <= 4; ++sections)
        {
            AnalogCascade c;
            designChebyshev2Cascade (c, sections, stopband);
            const auto n = 2 * sections;
            const auto S = chebyshev2StopbandScale (n, stopband);
            // At w = 1, T_n (S) squared equals h2, so the gain is 1 / sqrt (2). At w = S, T_n (1)
            // is 1 and the gain is 1 / sqrt (1 + h2), which is exactly -stopband dB.
            const auto h2 = std::pow (10.0, stopband / 10.0) - 1.0;

            for (auto w : omegas)
            {
                // S / w has no finite value at DC, so that point is checked by itself below.
                if (w == 0.0)
                    continue;
                const auto t = chebyshevT (n, S / w);
                EXPECT_NEAR (std::abs (c.responseAt (w)), std::sqrt (t * t / (h2 + t * t)), 1e-9) << stopband << " " << n << " " << w;
            }

            EXPECT_NEAR (magnitudeDb (c, 1.0), -3.0103, 1e-4);
            EXPECT_NEAR (magnitudeDb (c, S), -stopband, 1e-8);
            EXPECT_NEAR (magnitudeDb (c, 0.0), 0.0, 1e-12);

            // Nothing beyond the stopband edge rises above -A.
            for (double w = S; w < 100.0 * S; w *= 1.07)
                EXPECT_LT (magnitudeDb (c, w), -stopband + 1e-6);
        }
    }

    // The high-pass prototype mirrors it: -A at 1/S, -3.01 dB at 1.
    const auto hp = designChebyshev2HighPassPrototype (2, 60.0);
    EXPECT_NEAR (magnitudeDb (hp, 1.0), -3.0103, 1e-4);
    // Two sections and 60 dB give the edge of 3.41847 checked at the top; the wider tolerance
    // allows for its rounding.
    EXPECT_NEAR (magnitudeDb (hp, 1.0 / 3.41847), -60.0, 1e-3);
}

TEST (AnalogCascade, HighPassTwiceAndScalingAreExactInverses)
{
    AnalogCascade c;
    designChebyshev1Cascade (c, 3, 0.5);
    AnalogCascade hp, back;
    c.toHighPass (hp);
    hp.toHighPass (back);
    // Replacing s by 1 / s only swaps the square and constant coefficients of a section, so doing
    // it twice is compared without a tolerance.
    EXPECT_EQ (back, c);

    for (auto w : { 0.3, 1.0, 4.0 })
        EXPECT_LT (std::abs (hp.responseAt (w) - std::conj (c.responseAt (1.0 / w))), 1e-12); // H (1 / jw) = conj H (j / w)

    // Scaling moves the edge from 1 to omega, so the scaled cascade at omega * x has to answer as
    // the prototype does at x.
    const auto omega = 2 * pi * 1234.0;
    const auto scaled = scaleAnalogCascade (c, omega);
    for (auto x : { 0.01, 0.7, 1.0, 3.0 })
        EXPECT_LT (std::abs (scaled.responseAt (omega * x) - c.responseAt (x)), 1e-12);

    // The grid takes Hz while the cascade is in rad/s. The second entry, 1234 Hz, is the scaled
    // edge and has to match the prototype at 1.
    const double freqs[] { 100.0, 1234.0 };
    FrequencyGrid grid;
    grid.set (freqs, 2, 48000.0);
    std::vector<std::complex<double>> out (2);
    scaled.responseAtFrequencies (grid, out);
    EXPECT_LT (std::abs (out[1] - c.responseAt (1.0)), 1e-12);
}

TEST (AnalogSection, FirstOrderProductsAndResponses)
{
    const AnalogFirstOrder a { 1.0, 2.0, 3.0, 4.0 };
    const AnalogFirstOrder b { 0.5, 1.0, 1.0, 1.0 };
    const auto ab = multiplyFirstOrder (a, b);
    const auto sa = AnalogSection::fromFirstOrder (a);
    for (auto w : { 0.1, 1.0, 10.0 })
    {
        const std::complex<double> s { 0.0, w };
        const auto expected = (a.N1 * s + a.N0) / (a.D1 * s + a.D0) * (b.N1 * s + b.N0) / (b.D1 * s + b.D0);
        EXPECT_LT (std::abs (ab.responseAt (w) - expected), 1e-12);
        EXPECT_LT (std::abs (sa.responseAt (w) - (a.N1 * s + a.N0) / (a.D1 * s + a.D0)), 1e-12);
    }

    EXPECT_EQ (makeUnitySections (3).size(), 3);
    EXPECT_EQ (makeUnitySections (3)[2], AnalogSection::unity());
    // An all-zero denominator divides by zero, and the response reports that as NaN instead of a
    // plausible number.
    EXPECT_TRUE (std::isnan (AnalogSection::make (0, 0, 1, 0, 0, 0).responseAt (1.0).real()));
}

TEST (AnalogSection, BilinearMapsTheUnitFrequencyOntoFc)
{
    // The example: a Butterworth section at a quarter of the rate.
    const auto section = AnalogSection::make (0, 0, 1, 1, 1.4142135623730951, 1);
    // At a quarter of the rate tan (pi fc) is 1, so the analog edge falls on fc without any
    // further scaling.
    const auto b = section.bilinear (0.25);
    EXPECT_NEAR (gainToDecibels (std::abs (b.responseAt (0.25))), -3.0103, 1e-4);
    EXPECT_EQ (b.x1, 0.0);

    // In general the digital response at f' is the analog one at tan (pi f') / tan (pi fc).
    for (const auto& s : { section,
                           AnalogSection::make (0.3, 0.2, 1, 1, 0.5, 2),
                           AnalogSection::make (0, 2, 1, 0, 1, 3),     // first order
                           AnalogSection::make (0, 0, 2, 0, 0, 4) })   // plain gain
    {
        for (double fc : { 0.001, 0.1, 0.3 })
        {
            const auto d = s.bilinear (fc);
            for (double fp : { 0.0, 0.01, fc, 0.45 })
            {
                // The bilinear transform bends the frequency axis. With fc = 0.1 and fp = 0.45 the
                // analog frequency is 6.314 / 0.325 = 19.4, while fp = fc gives exactly 1.
                const auto w = std::tan (pi * fp) / std::tan (pi * fc);
                EXPECT_LT (std::abs (d.responseAt (fp) - s.responseAt (w)), 1e-10) << fc << " " << fp;
            }
        }
    }
}

TEST (AnalogSection, SectionsWithoutSquareTermsGetNoPolesAtHalfTheRate)
{
    // A first-order section stays first order, a constant stays a constant: no cancelled pole pair on
    // the unit circle that rounding could turn into a permanent oscillation.
    const auto first = AnalogSection::make (0, 2, 1, 0, 1, 3).bilinear (0.1);
    EXPECT_EQ (first.b2, 0.0);
    EXPECT_EQ (first.A2, 0.0);
    // The pole of a first-order section lies at A1, so it has to stay inside the unit circle for
    // the output to die away.
    EXPECT_GT (first.A1, -1.0);
    EXPECT_LT (first.A1, 1.0);

    const auto gain = AnalogSection::make (0, 0, 2, 0, 0, 4).bilinear (0.1);
    EXPECT_EQ (gain.b0, 0.5);
    EXPECT_EQ (gain.b1, 0.0);
    EXPECT_EQ (gain.A1, 0.0);

    // At or above half the rate only the DC gain N0 / D0 is left.
    for (double fc : { 0.5, 0.8 })
    {
        const auto b = AnalogSection::make (1, 2, 3, 4, 5, 6).bilinear (fc);
        EXPECT_EQ (b.b0, 0.5);
        EXPECT_EQ (b.b1, 0.0);
        EXPECT_EQ (b.b2, 0.0);
        EXPECT_EQ (b.A1, 0.0);
        EXPECT_EQ (b.A2, 0.0);
    }
}

TEST (AnalogFirstOrder, BilinearIncludingThePoleAtTheOrigin)
{
    // A low-pass 1 / (s + 1), a high-pass s / (s + 1) and a shelf with all four coefficients set.
    for (const auto& s : { AnalogFirstOrder { 0, 1, 1, 1 }, AnalogFirstOrder { 1, 0, 1, 1 }, AnalogFirstOrder { 2, 1, 0.5, 3 } })
    {
        for (double fc : { 0.01, 0.25 })
        {
            const auto d = s.bilinear (fc);
            for (double fp : { 0.001, fc, 0.4 })
            {
                // This is a delay of one sample, z^-1, so the line below reads as the difference
                // equation does.
                const auto z = std::polar (1.0, -2 * pi * fp);
                const auto digital = (d.b0 + d.b1 * z) / (1.0 - d.A1 * z);
                const std::complex<double> sj { 0.0, std::tan (pi * fp) / std::tan (pi * fc) };
                EXPECT_LT (std::abs (digital - (s.N1 * sj + s.N0) / (s.D1 * sj + s.D0)), 1e-12);
            }
        }
    }

    // D0 = k D1 puts the pole at z = 0: still the exact transform, not the identity.
    const AnalogFirstOrder atOrigin { 1.0, 3.0, 1.0, 1.0 };
    // With k = 1, s becomes (1 - z^-1) / (1 + z^-1). The numerator s + 3 turns into 4 + 2 z^-1 and
    // the denominator s + 1 into 2, which leaves 2 + z^-1 and no feedback.
    const auto d = atOrigin.bilinear (0.25); // k = 1
    EXPECT_NEAR (d.A1, 0.0, 1e-15);
    EXPECT_NEAR (d.b0, 2.0, 1e-15);
    EXPECT_NEAR (d.b1, 1.0, 1e-15);

    Biquad b;
    // Set to something other than zero so that a conversion overwriting it would show.
    b.y1 = 0.5;
    AnalogSection hz;
    atOrigin.toBiquad (0.25, 48000.0, b, hz);
    EXPECT_EQ (b.y1, 0.5);
    EXPECT_EQ (b.b2, 0.0);
    // A quarter of 48 kHz is 12 kHz, the edge of the analog copy. The prototype at s = j gives (3
    // + j) / (1 + j) = 2 - j.
    EXPECT_LT (std::abs (hz.responseAt (2 * pi * 12000.0) - std::complex<double> (3.0, 1.0) / std::complex<double> (1.0, 1.0)), 1e-12);
}

TEST (AnalogDesign, DigitalCascadesFromAnalogKeepStatesAndCarryAnAnalogCopyInRadiansPerSecond)
{
    AnalogCascade proto;
    designButterworthCascade (proto, 2);
    const auto fc = 1000.0 / 48000.0;

    StereoBiquadCascade stereo;
    // Starts with one section where the design needs two: the cascade has to grow and still keep
    // what section 0 held after its frame.
    stereo.setSectionCount (1);
    stereo[0].processFrame ({ 1, 1 });
    const auto state = stereo[0].y1;

    AnalogCascade hz;
    designStereoCascadeFromAnalog (proto, fc, 48000.0, stereo, hz);
    EXPECT_EQ (stereo.getSectionCount(), 2);
    EXPECT_EQ (stereo[0].y1, state);
    EXPECT_NEAR (gainToDecibels (std::abs (stereo.responseAt (fc))), -3.0103, 1e-4);
    EXPECT_NEAR (gainToDecibels (std::abs (hz.responseAt (2 * pi * 1000.0))), -3.0103, 1e-4);

    BiquadCascade mono;
    // The section count is set to the prototype's two before the coefficients are filled in.
    mono.setSectionCount (2);
    mono.setFromAnalog (proto, fc);
    EXPECT_LT (std::abs (mono.responseAt (0.1) - stereo.responseAt (0.1)), 1e-15);

    Biquad one;
    AnalogSection oneHz;
    proto[0].toBiquad (fc, 48000.0, one, oneHz);
    // Converting a section by itself has to give the very same coefficients as converting the
    // cascade, hence the exact comparison.
    EXPECT_EQ (one.b0, mono[0].b0);
    StereoBiquad oneStereo;
    proto[1].toStereoBiquad (fc, 48000.0, oneStereo, oneHz);
    EXPECT_EQ (oneStereo.A2, mono[1].A2);

    // Chebyshev type I low-pass of twice the section count: 0 dB at fc, ripple peaks below it.
    BiquadCascade cheby;
    // Three sections make order 6. At 0.2 the warped frequency is 0.727 / 0.325 = 2.24 times the
    // edge, where 0.5 dB of ripple gives about -60 dB, well under the limit of -40.
    cheby.setSectionCount (3);
    cheby.designChebyshev1LowPass (0.1, 0.5);
    EXPECT_NEAR (gainToDecibels (std::abs (cheby.responseAt (0.1))), 0.0, 1e-9);
    EXPECT_NEAR (gainToDecibels (std::abs (cheby.responseAt (0.0))), 0.0, 1e-9);
    EXPECT_LT (gainToDecibels (std::abs (cheby.responseAt (0.2))), -40.0);
}

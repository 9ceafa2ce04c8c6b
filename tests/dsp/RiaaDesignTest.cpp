/*
 * Tests the designer that turns numbered RIAA curves into biquad sections, by comparing their
 * responses with analog transfer functions built here from the time constants. Curves 0 to 3 are
 * nominal, 4 to 7 are the same shapes with randomly varied time constants, 8 is a low cut, and
 * other numbers give an identity section. Because the bilinear transform bends the frequency axis,
 * exact comparisons evaluate the analog curve at the warped frequency; only the first test
 * compares at the same frequency, with wider limits. Further tests cover normalisation at 1 kHz,
 * stability, repeatable draws and the match between mono and stereo designs.
 */
#include "dsp/Biquad.h"
#include "dsp/LevelConversion.h"
#include "dsp/RiaaDesign.h"
#include "dsp/StereoBiquad.h"
#include "dsp/ToleranceRandom.h"
#include "tests/support/TestSupport.h"

#include <complex>
#include <tuple>

namespace
{
    constexpr double pi = 3.141592653589793;
    // Time constants in seconds. A constant T has its corner at 1 / (2 pi T): about 50 Hz for T1,
    // 500 Hz for T2, 2122 Hz for T3 and 3 Hz for T0.
    constexpr double T1 = 3180e-6, T2 = 318e-6, T3 = 75e-6, T0 = 1.0 / (2 * pi * 3.0);
    const double standardRates[] { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0 };

    // The standard RIAA reproducing curve, analog, relative to 1 kHz.
    double riaaPlaybackDb (double hz)
    {
        auto h = [] (double f) {
            const std::complex<double> s { 0.0, 2 * pi * f };
            return std::abs ((1.0 + s * T2) / ((1.0 + s * T1) * (1.0 + s * T3)));
        };
        return gainToDecibels (h (hz) / h (1000.0));
    }

    double sectionDb (const Biquad& b, double hz, double rate)
    {
        return gainToDecibels (std::abs (b.responseAt (hz / rate)));
    }

    // Discards the raw gain that the designer returns. With the default tolerance of 0 the seed
    // has no effect on the result.
    Biquad design (int curve, double rate, double tolerance = 0.0, std::uint64_t seedBase = 0)
    {
        Biquad b;
        designRiaaBiquad (b, curve, rate, tolerance, seedBase);
        return b;
    }

    // Roots of z^2 - A1 z - A2 (the stored feedback is negated).
    double largestPoleRadius (const Biquad& b)
    {
        // The square root is taken in complex numbers because the discriminant may be negative.
        // For A1 = 1 and A2 = -0.5 it is -1, the poles are 0.5 ± 0.5i and the radius is about
        // 0.707.
        const std::complex<double> disc = std::sqrt (std::complex<double> (b.A1 * b.A1 + 4.0 * b.A2, 0.0));
        return std::max (std::abs ((b.A1 + disc) / 2.0), std::abs ((b.A1 - disc) / 2.0));
    }
}

TEST (RiaaDesign, PlaybackCurveFollowsTheAnalogStandard)
{
    // Within 0.05 dB up to 2 kHz at 44.1 kHz (the transform is exact only at the 75 us corner).
    const auto b = design (1, 44100.0);
    for (double hz = 20.0; hz <= 2000.0; hz *= 1.05)
        EXPECT_NEAR (sectionDb (b, hz, 44100.0), riaaPlaybackDb (hz), 0.05) << hz;

    // Published values of the curve: +19.27 dB at 20 Hz, -19.62 dB at 20 kHz (analog).
    EXPECT_NEAR (riaaPlaybackDb (20.0), 19.27, 0.01);
    EXPECT_NEAR (riaaPlaybackDb (20000.0), -19.62, 0.01);

    const auto at192 = design (1, 192000.0);
    EXPECT_NEAR (sectionDb (at192, 20.0, 192000.0), 19.27, 0.01);
    // Lower than the analog -19.62 dB, because above the 75 us corner the transform maps a digital
    // frequency to a higher analog one, where the curve has fallen further. At 44.1 kHz, with 20
    // kHz close to half the rate, the drop reaches -33.1 dB.
    EXPECT_NEAR (sectionDb (at192, 20000.0, 192000.0), -19.93, 0.01);
    EXPECT_NEAR (sectionDb (b, 20000.0, 44100.0), -33.1, 0.05);
}

TEST (RiaaDesign, EveryCurveHasTheComplexResponseOfItsAnalogPrototype)
{
    // The prewarped bilinear transform maps frequency f onto the analog frequency below exactly, so the
    // digital section equals the analog curve there, phase included: a zero or pole on the wrong side
    // of the axis keeps every magnitude but not the phase.
    using C = std::complex<double>;
    const auto factor = [] (C s, double t) { return 1.0 + s * t; };

    for (auto rate : { 44100.0, 96000.0, 192000.0 })
    {
        // A pole at 0.49 of the sample rate, 21609 Hz at 44.1 kHz. It bounds curves 0, 4 and 8,
        // whose gain would otherwise keep rising with frequency.
        const double Tn = 1.0 / (2 * pi * 0.49 * rate);
        // Scaled so that the 75 us corner, 2122.07 Hz, maps exactly to 1 / T3; other frequencies
        // are shifted.
        const auto warp = [rate] (double hz) { return C (0.0, std::tan (pi * hz / rate) / std::tan (pi * 2122.065907891938 / rate) / T3); };

        for (double tolerance : { 0.0, 0.05 })
        {
            const std::uint64_t seedBase = 11;
            // Toleranced constants drawn in the documented order from each curve's own seed.
            const auto draw = [&] (int curve, double& t1, double& t2, double& t3, bool t3BeforeT2) {
                // Curves 4 to 7 use seeds one to four above the base, here 12 to 15.
                ToleranceRandom r (seedBase + (std::uint64_t) (curve - 3), tolerance);
                t1 = r.vary (T1);
                // The generator is sequential, so the order of the calls decides which constant
                // gets which deviation. Curves 5 and 7 draw T3 before T2.
                if (t3BeforeT2) { t3 = r.vary (T3); t2 = r.vary (T2); }
                else { t2 = r.vary (T2); t3 = r.vary (T3); }
            };

            const auto analog = [&] (int curve, C s) -> C {
                double t1 = T1, t2 = T2, t3 = T3;
                if (curve >= 4 && curve <= 7)
                    draw (curve, t1, t2, t3, curve == 5 || curve == 7);
                switch (curve)
                {
                    case 0: case 4: return factor (s, t1) * factor (s, t3) / (factor (s, t2) * factor (s, Tn));
                    case 1: case 5: return factor (s, t2) / (factor (s, t1) * factor (s, t3));
                    case 2: case 6: return factor (s, t1) * factor (s, t3) / (factor (s, T0) * factor (s, t2));
                    case 3: case 7: return factor (s, T0) * factor (s, t2) / (factor (s, t1) * factor (s, t3));
                    case 8: return factor (s, T0) / factor (s, Tn);
                    default: return 1.0;
                }
            };

            for (int curve = 0; curve <= 9; ++curve)
            {
                const auto b = design (curve, rate, tolerance, seedBase);
                // Only the magnitude at 1 kHz is divided out, so the phase remains part of the
                // comparison.
                const auto norm = std::abs (analog (curve, warp (1000.0)));
                double worst = 0.0, worstHz = 0.0;
                for (double hz : { 20.0, 200.0, 1000.0, 5000.0, 15000.0 })
                {
                    const auto expected = analog (curve, warp (hz)) / norm;
                    // The distance between complex values, relative to the expected one, so an
                    // error in phase counts as much as one in magnitude.
                    const auto error = std::abs (b.responseAt (hz / rate) - expected) / std::abs (expected);
                    if (error > worst)
                        std::tie (worst, worstHz) = std::tie (error, hz);
                }
                EXPECT_LT (worst, 1e-9) << "curve " << curve << " at " << rate << " Hz, tolerance " << tolerance
                                        << ": relative error " << worst << " at " << worstHz << " Hz";
            }
        }
    }
}

TEST (RiaaDesign, EveryCurveIsNormalisedAtOneKilohertzAndReturnsItsRawGain)
{
    for (auto rate : standardRates)
    {
        for (int curve = 0; curve <= 9; ++curve)
        {
            Biquad b;
            const auto g = designRiaaBiquad (b, curve, rate, 0.02, 7);
            EXPECT_NEAR (sectionDb (b, 1000.0, rate), 0.0, 1e-10) << curve << " at " << rate;
            EXPECT_GT (g, 0.0);

            StereoBiquad s;
            EXPECT_GT (designRiaaStereoBiquad (s, curve, rate, 0.02), 0.0);
            EXPECT_NEAR (gainToDecibels (std::abs (s.responseAt (1000.0 / rate))), 0.0, 1e-10);
        }
    }
}

TEST (RiaaDesign, EveryCurveIsStableAtEveryStandardRate)
{
    for (auto rate : standardRates)
    {
        for (int curve = 0; curve <= 9; ++curve)
        {
            for (double tolerance : { 0.0, 0.05 })
            {
                auto b = design (curve, rate, tolerance, 3);
                EXPECT_LT (largestPoleRadius (b), 1.0 - 1e-9) << curve << " at " << rate;

                // The impulse response dies away: the last tenth of two seconds holds next to nothing.
                const auto n = (int) (2.0 * rate);
                double early = 0.0, late = 0.0;
                for (int i = 0; i < n; ++i)
                {
                    const auto y = b.processSample (i == 0 ? 1.0 : 0.0);
                    ASSERT_TRUE (std::isfinite (y));
                    if (i < n / 10)
                        early += y * y;
                    else if (i >= n - n / 10)
                        late += y * y;
                }
                EXPECT_LT (late, 1e-12 * early) << curve << " at " << rate;
            }
        }
    }
}

TEST (RiaaDesign, RecordingThenPlaybackLeavesOnlyTheBoundingPole)
{
    // Curve 0 times curve 1 is exactly 1 / (1 + s Tn) under the same prewarped transform.
    for (auto rate : { 44100.0, 96000.0 })
    {
        const auto rec = design (0, rate);
        const auto play = design (1, rate);
        const auto Tn = 1.0 / (2 * pi * 0.49 * rate);
        const auto warp = [rate] (double hz) { return std::tan (pi * hz / rate) / std::tan (pi * 2122.065907891938 / rate) / T3; };
        // What is left when the zeros of one curve cancel the poles of the other. Both sections
        // are normalised at 1 kHz, so the product is compared with this pole relative to its own
        // value there.
        const auto pole = [&] (double hz) { return 1.0 / std::abs (std::complex<double> (1.0, warp (hz) * Tn)); };

        for (double hz : { 20.0, 1000.0, 5000.0, 15000.0 })
        {
            const auto product = std::abs (rec.responseAt (hz / rate) * play.responseAt (hz / rate));
            EXPECT_NEAR (product, pole (hz) / pole (1000.0), 1e-9) << hz;
        }
    }
}

TEST (RiaaDesign, TolerancedCurvesAreReproducibleAndReduceToTheNominalOnes)
{
    for (int curve = 4; curve <= 7; ++curve)
    {
        const auto nominal = design (curve - 4, 48000.0);
        // Without tolerance, curves 4 to 7 must give exactly the coefficients of curves 0 to 3,
        // whatever the seed.
        const auto zero = design (curve, 48000.0, 0.0, 11);
        EXPECT_EQ (zero.b0, nominal.b0) << curve;
        EXPECT_EQ (zero.b1, nominal.b1) << curve;
        EXPECT_EQ (zero.b2, nominal.b2) << curve;
        EXPECT_EQ (zero.A1, nominal.A1) << curve;
        EXPECT_EQ (zero.A2, nominal.A2) << curve;

        const auto a = design (curve, 48000.0, 0.05, 11);
        const auto b = design (curve, 48000.0, 0.05, 11);
        // The next seed base must lead to other coefficients, as must the tolerance itself
        // compared with the nominal curve.
        const auto other = design (curve, 48000.0, 0.05, 12);
        EXPECT_EQ (a.b0, b.b0);
        EXPECT_EQ (a.A1, b.A1);
        EXPECT_NE (a.A1, other.A1);
        EXPECT_NE (a.A1, nominal.A1);

        // The stereo designer uses the mono one's seeds with base 0.
        StereoBiquad s;
        designRiaaStereoBiquad (s, curve, 48000.0, 0.05);
        const auto mono = design (curve, 48000.0, 0.05, 0);
        EXPECT_EQ (s.b0, mono.b0);
        EXPECT_EQ (s.A2, mono.A2);
    }
}

TEST (RiaaDesign, UnknownCurveIsAnIdentitySectionAndStatesAreKept)
{
    // Covers a negative number, the first one after the last curve, and one far beyond it.
    for (int curve : { -1, 9, 100 })
    {
        Biquad b;
        // Set before the design to show that only coefficients are written, so a section can be
        // redesigned without losing its running state.
        b.y1 = 0.25;
        EXPECT_EQ (designRiaaBiquad (b, curve, 48000.0, 0.0, 0), 1.0);
        EXPECT_TRUE (b.isIdentity());
        EXPECT_EQ (b.y1, 0.25);
    }

    // Curve 8, the 3 Hz low cut bounded by Tn, is first order.
    const auto lowCut = design (8, 48000.0);
    // A first-order section has no second-order terms, so both must be exactly zero rather than
    // small.
    EXPECT_EQ (lowCut.b2, 0.0);
    EXPECT_EQ (lowCut.A2, 0.0);
}

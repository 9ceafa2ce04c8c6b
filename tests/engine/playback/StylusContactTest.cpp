/*
 * Checks a third-order filter twice over: by its frequency response, worked out from the
 * coefficients, and by the samples it returns. configure takes the type, sample rate and speed,
 * and a call to process then supplies the groove radius that the design follows, so the tests call
 * both before they read getSection.
 */
#include "engine/playback/StylusContact.h"
#include "tests/support/TestSupport.h"

#include <complex>

namespace
{
    // The frequency f is in cycles per sample. The A terms are subtracted from 1, so the section
    // stores its feedback with the sign used when adding past outputs. At f = 0, z is 1 and the
    // gain is the b sum over 1 - A1 - A2 - A3.
    double gainAt (const StylusContact& contact, double f)
    {
        const auto& s = contact.getSection();
        const std::complex<double> z = std::exp (std::complex<double> (0.0, -6.283185307179586 * f));
        const auto num = s.b0 + s.b1 * z + s.b2 * z * z + s.b3 * z * z * z;
        const auto den = 1.0 - s.A1 * z - s.A2 * z * z - s.A3 * z * z * z;
        return std::abs (num / den);
    }
}

TEST (StylusContact, SilentUntilDesigned)
{
    StylusContact contact;
    const auto y = contact.process ({ 1.0, 1.0 }, 0.1);
    EXPECT_EQ (y.left, 0.0);
}

TEST (StylusContact, EveryTypeSpeedAndRateGivesAStableFilter)
{
    for (int type : { 2, 3, 4 })
        for (double rpm : { 16.666666666666668, 33.333333333333336, 45.0, 78.0 })
            for (double rate : { 44100.0, 88200.0, 96000.0, 176400.0, 352800.0, 705600.0 })
                for (double radius : { 0.15, 0.1, 0.06, 0.048, 0.01 })
                {
                    StylusContact contact;
                    contact.configure (type, rate, rpm);
                    contact.process ({}, radius); // moves the design radius
                    const auto& s = contact.getSection();
                    for (double c : { s.b0, s.b1, s.b2, s.b3, s.A1, s.A2, s.A3 })
                        ASSERT_TRUE (std::isfinite (c)) << type << " " << rpm << " " << rate << " " << radius;

                    const double dc = gainAt (contact, 0.0);
                    ASSERT_NEAR (dc, 1.0, 1.0e-6) << type << " " << rpm << " " << rate << " " << radius;

                    double peak = 0.0;
                    StereoFrame y;
                    for (int i = 0; i < 4000; ++i)
                    {
                        y = contact.process ({ i == 0 ? 1.0 : 0.0, 0.0 }, radius);
                        peak = std::max (peak, std::abs (y.left));
                    }
                    // y still holds the last output, 3999 samples after the impulse. A pole on or
                    // outside the unit circle would keep the response from decaying this far.
                    ASSERT_LT (std::abs (y.left), 1.0e-6) << type << " " << rpm << " " << rate << " " << radius;
                    ASSERT_LT (peak, 2.0);
                }
}

TEST (StylusContact, SlowerGroovesLoseMoreTreble)
{
    for (int type : { 2, 3, 4 })
    {
        StylusContact outer, inner;
        outer.configure (type, 96000.0, 33.333333333333336);
        inner.configure (type, 96000.0, 33.333333333333336);
        outer.process ({}, 0.145);
        inner.process ({}, 0.06);
        // 15 kHz at 96 kHz is 0.15625 cycles per sample.
        EXPECT_LT (gainAt (inner, 15000.0 / 96000.0), gainAt (outer, 15000.0 / 96000.0)) << type;
    }
}

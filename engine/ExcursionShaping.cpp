/*
 * Designs two digital filters from one pair of analogue polynomials, the second with numerator and
 * denominator swapped. Both are scaled to unity gain at 1 kHz, so each undoes the other.
 */
#include "engine/ExcursionShaping.h"

#include "dsp/AnalogSection.h"

#include <cmath>

namespace
{
    // (N2, N1, N0) and (D2, D1, D0) of the shaping section with s in units of 75 us.
    constexpr double shapeNumerator[] { 42.4, 43.400000000000006, 1.0 };
    // All coefficients are positive, so both polynomials have their roots in the left half-plane
    // and either can serve as a stable denominator.
    constexpr double shapeDenominator[] { 2999.186483153939, 711.5953026306461, 1.0 };

    Biquad designNormalised (const double* numerator, const double* denominator, double sampleRate)
    {
        const auto section = AnalogSection::make (numerator[0], numerator[1], numerator[2],
                                                   denominator[0], denominator[1], denominator[2]);
        auto biquad = section.bilinear (ExcursionShaping::cornerHz / sampleRate);
        const double gainAt1k = std::abs (biquad.responseAt (1000.0 / sampleRate));
        // Scaling only the numerator changes the level and leaves the poles alone.
        biquad.b0 /= gainAt1k;
        biquad.b1 /= gainAt1k;
        biquad.b2 /= gainAt1k;
        return biquad;
    }
}

Biquad ExcursionShaping::designShaper (double sampleRate)
{
    return designNormalised (shapeNumerator, shapeDenominator, sampleRate);
}

Biquad ExcursionShaping::designInverseShaper (double sampleRate)
{
    return designNormalised (shapeDenominator, shapeNumerator, sampleRate);
}

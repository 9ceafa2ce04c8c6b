#pragma once

#include <complex>
#include <vector>

/** Mono second-order section, direct form I, 64-bit.

    Transfer function (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2). The feedback coefficients are
    stored negated (A1 = -a1, A2 = -a2), so y = b0 x + b1 x1 + b2 x2 + A1 y1 + A2 y2. A new section is the
    identity with cleared state. Processing is allocation-free (audio thread); responses allocate and are
    for design time. Frequencies are fractions of the sample rate (0.5 = half the rate).
*/
struct Biquad
{
    double x1 = 0.0, x2 = 0.0;
    double y1 = 0.0, y2 = 0.0;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double a0 = 1.0; ///< always 1, not used in processing
    double A1 = 0.0, A2 = 0.0;

    /** One sample through the section. Audio thread. */
    double processSample (double x) noexcept
    {
        const auto y = b0 * x + b1 * x1 + b2 * x2 + A1 * y1 + A2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    /** n samples from in to out (in == out allowed). Audio thread. */
    void processBlock (const double* in, double* out, int n) noexcept;

    /** Clears the state; coefficients stay. */
    void reset() noexcept { x1 = x2 = y1 = y2 = 0.0; }

    /** Copies the six coefficients of other; the state stays (retuning without a click). */
    void copyCoefficients (const Biquad& other) noexcept;

    /** True for b0 = 1 and every other coefficient 0. */
    bool isIdentity() const noexcept;

    /** H at z = exp (j 2 pi f), f a fraction of the rate. Where the denominator vanishes (|D| <= 1e-9)
        the quotient of the derivatives with respect to z^-1 is returned instead of infinity. */
    std::complex<double> responseAt (double f) const noexcept;

    /** H at z^-1 = each given point (see FrequencyGrid); out is resized to the number of points. */
    void responseAtPoints (const std::vector<std::complex<double>>& zPoints, std::vector<std::complex<double>>& out) const;

    /** H at one point z^-1 (shared by the mono and stereo sections). */
    static std::complex<double> responseAtPoint (std::complex<double> zInverse,
                                                 double b0, double b1, double b2, double A1, double A2) noexcept;
};

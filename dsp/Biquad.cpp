/*
 * Runs one second-order section over a buffer and evaluates its frequency response. Filtering
 * works on local copies of the four state values and stores them at the end, so block and
 * per-sample calls can be mixed on one stream. The response code reads coefficients only, so it
 * never disturbs a running signal; both the single-frequency and the many-point form end in
 * responseAtPoint.
 */
#include "dsp/Biquad.h"

#include "dsp/ComplexMath.h"

template <typename Lane>
void BasicBiquad<Lane>::processBlock (const Lane* in, Lane* out, int n) noexcept
{
    auto sx1 = x1, sx2 = x2, sy1 = y1, sy2 = y2;
    int i = 0;

    // Two samples per pass: the state moves along by naming rather than by copies (the same arithmetic).
    for (; i + 2 <= n; i += 2)
    {
        // Both inputs are read before either output is written, which in-place use (in == out)
        // relies on.
        const auto xa = in[i];
        const auto xb = in[i + 1];
        const auto ya = xa * b0 + sx1 * b1 + sx2 * b2 + sy1 * A1 + sy2 * A2;
        // For this second sample xa and ya play the parts of x1 and y1, and the old sx1 and sy1
        // those of x2 and y2.
        const auto yb = xb * b0 + xa * b1 + sx1 * b2 + ya * A1 + sy1 * A2;
        out[i] = ya;
        out[i + 1] = yb;
        sx2 = xa;
        sx1 = xb;
        sy2 = ya;
        sy1 = yb;
    }

    // Takes the last sample of an odd n: with n = 5 the pairs cover 0 to 3 and this loop 4.
    for (; i < n; ++i)
    {
        const auto x = in[i];
        const auto y = x * b0 + sx1 * b1 + sx2 * b2 + sy1 * A1 + sy2 * A2;
        sx2 = sx1;
        sx1 = x;
        sy2 = sy1;
        sy1 = y;
        out[i] = y;
    }

    x1 = sx1;
    x2 = sx2;
    y1 = sy1;
    y2 = sy2;
}

template <typename Lane>
bool BasicBiquad<Lane>::isIdentity() const noexcept
{
    return b0 == 1.0 && b1 == 0.0 && b2 == 0.0 && A1 == 0.0 && A2 == 0.0;
}

template <typename Lane>
std::complex<double> BasicBiquad<Lane>::responseAtPoint (std::complex<double> z, double cb0, double cb1, double cb2,
                                                         double cA1, double cA2) noexcept
{
    // Undoes the stored negation: A1 = -0.5 means a1 = 0.5. The parameter z already holds z^-1.
    const auto a1 = -cA1;
    const auto a2 = -cA2;
    const auto z2 = z * z;
    const auto num = cb0 + cb1 * z + cb2 * z2;
    const auto den = 1.0 + a1 * z + a2 * z2;

    // Exactly on a pole-zero pair (e.g. a gain section with both at z = -1) take the limit instead.
    if (std::abs (den) > 1e-9)
        return safeComplexDivide (num, den);

    // This is the limit where num vanishes too: with b0 = b1 = a1 = 1, the rest 0 and z = -1, both
    // are 0 and the result is 1 / 1 = 1.
    return safeComplexDivide (cb1 + 2.0 * cb2 * z, a1 + 2.0 * a2 * z);
}

template <typename Lane>
std::complex<double> BasicBiquad<Lane>::responseAt (double f) const noexcept
{
    // The minus sign yields z^-1: f = 0.25 gives -j, f = 0.5 gives -1.
    return responseAtPoint (std::polar (1.0, -2.0 * 3.141592653589793 * f), b0, b1, b2, A1, A2);
}

template <typename Lane>
void BasicBiquad<Lane>::responseAtPoints (const std::vector<std::complex<double>>& zPoints,
                                          std::vector<std::complex<double>>& out) const
{
    out.resize (zPoints.size());

    if (isIdentity())
    {
        // resize keeps old elements, so each one has to be overwritten here.
        std::fill (out.begin(), out.end(), std::complex<double> (1.0, 0.0));
        return;
    }

    for (size_t i = 0; i < zPoints.size(); ++i)
        out[i] = responseAtPoint (zPoints[i], b0, b1, b2, A1, A2);
}

template struct BasicBiquad<double>;
template struct BasicBiquad<StereoFrame>;

/*
 * Bends each sample through a quadratic, saturates it and adds a bias, while an integrating servo
 * shifts the operating point to cancel the mean output. process handles one sample of one coil;
 * processPair does the same arithmetic for two coils at once where SSE2 is present and otherwise
 * calls process for each. The operating point is the only state that changes between samples. It
 * should start from restOperatingPoint, and prepare must set the servo coefficient before the
 * servo can move it.
 */
#include "engine/playback/CartridgeNonlinearity.h"

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif

namespace
{
    constexpr double curvature = 14.678979967837043; // 12.75 x ln (10) / 2
    constexpr double slope = 23.51630155474819;
    constexpr double outputScale = 0.04252577546176272;
    constexpr double knee = 5.187452781;
    constexpr double kneeValue = 1.0000724063967288;
    constexpr double kneeSlope = 0.0003297531093614757;

    /** Pade-style rational approximation of tanh, continued as a straight line beyond the knee. */
    double saturate (double y) noexcept
    {
        if (y > knee)
            return kneeValue + (y - knee) * kneeSlope;
        if (y < -knee)
            return -kneeValue + (y + knee) * kneeSlope;

        const double y2 = y * y;
        const double y4 = y2 * y2;
        const double y6 = y4 * y2;
        return y * (y6 + 378.0 * y4 + 17325.0 * y2 + 135135.0) / (28.0 * y6 + 3150.0 * y4 + 62370.0 * y2 + 135135.0);
    }
}

void CartridgeNonlinearity::prepare (double rate) noexcept
{
    // A rate that is not positive freezes the operating point. At 44100 Hz the coefficient is
    // about 0.000712.
    servoCoefficient = rate > 0.0 ? 6.283185307179586 * 5.0 / rate : 0.0;
}

double CartridgeNonlinearity::process (double x) noexcept
{
    const double u = gain * x;
    const double b = operatingPoint;
    // Zero when u equals the operating point, so b marks the input at which the curve is centred.
    const double y = curvature * (u * u - b * b) + slope * (u - b);
    const double w = outputScale * saturate (y) + bias;

    // Negative feedback: a positive output raises the operating point, which lowers y for the next
    // sample. The current output still uses the old point.
    const double next = operatingPoint + servoCoefficient * w;
    // One infinite or NaN sample would otherwise stay in the state and spoil the output from then
    // on.
    if (std::isfinite (next))
        operatingPoint = next;

    return gain != 0.0 ? w / gain : 0.0;
}

double CartridgeNonlinearity::restOperatingPoint() const noexcept
{
    // Solves for the operating point at which zero input gives zero output, using the exact
    // inverse of tanh. With bias 0 the ratio is 1, its logarithm 0 and the result 0. A bias as
    // large as outputScale has no finite solution and falls back to 0. The result depends on bias,
    // so reset must follow a change to it.
    const double ratio = (outputScale - bias) / (bias + outputScale);
    const double rest = std::sqrt (0.6415695886197617 - std::log10 (ratio) / 12.75) - 0.8009803921568628;
    return std::isfinite (rest) ? rest : 0.0;
}

void CartridgeNonlinearity::processPair (CartridgeNonlinearity& first, CartridgeNonlinearity& second, StereoFrame* io, int n) noexcept
{
#if defined(__SSE2__) || defined(_M_X64)
    // Both coils side by side with the scalar form's operations in its order; a lane beyond the knee (rare)
    // takes the scalar curve.
    if (first.gain == 0.0 || second.gain == 0.0)
    {
        for (int i = 0; i < n; ++i)
        {
            io[i].left = first.process (io[i].left);
            io[i].right = second.process (io[i].right);
        }
        return;
    }

    // _mm_set_pd takes the high lane first, so first sits in the low lane and matches the left
    // sample in memory.
    const __m128d gain = _mm_set_pd (second.gain, first.gain);
    const __m128d bias = _mm_set_pd (second.bias, first.bias);
    const __m128d servo = _mm_set_pd (second.servoCoefficient, first.servoCoefficient);
    const __m128d c = _mm_set1_pd (curvature), s = _mm_set1_pd (slope), scale = _mm_set1_pd (outputScale);
    const __m128d high = _mm_set1_pd (knee), low = _mm_set1_pd (-knee);
    const __m128d k378 = _mm_set1_pd (378.0), k17325 = _mm_set1_pd (17325.0), k135135 = _mm_set1_pd (135135.0);
    const __m128d k28 = _mm_set1_pd (28.0), k3150 = _mm_set1_pd (3150.0), k62370 = _mm_set1_pd (62370.0);
    const __m128d zero = _mm_setzero_pd();
    __m128d b = _mm_set_pd (second.operatingPoint, first.operatingPoint);
    // Relies on a frame being two adjacent doubles, left then right, and on 16-byte alignment for
    // the aligned loads and stores below.
    auto* p = reinterpret_cast<double*> (io);

    for (int i = 0; i < n; ++i)
    {
        const __m128d u = _mm_mul_pd (gain, _mm_load_pd (p + 2 * i));
        const __m128d y = _mm_add_pd (_mm_mul_pd (c, _mm_sub_pd (_mm_mul_pd (u, u), _mm_mul_pd (b, b))),
                                      _mm_mul_pd (s, _mm_sub_pd (u, b)));

        __m128d curve;
        if (_mm_movemask_pd (_mm_or_pd (_mm_cmpgt_pd (y, high), _mm_cmplt_pd (y, low))) == 0)
        {
            const __m128d y2 = _mm_mul_pd (y, y);
            const __m128d y4 = _mm_mul_pd (y2, y2);
            const __m128d y6 = _mm_mul_pd (y4, y2);
            const __m128d num = _mm_add_pd (_mm_add_pd (_mm_add_pd (y6, _mm_mul_pd (k378, y4)), _mm_mul_pd (k17325, y2)), k135135);
            const __m128d den = _mm_add_pd (_mm_add_pd (_mm_add_pd (_mm_mul_pd (k28, y6), _mm_mul_pd (k3150, y4)), _mm_mul_pd (k62370, y2)), k135135);
            curve = _mm_div_pd (_mm_mul_pd (y, num), den);
        }
        else
        {
            double lanes[2];
            _mm_storeu_pd (lanes, y);
            curve = _mm_set_pd (saturate (lanes[1]), saturate (lanes[0]));
        }

        const __m128d w = _mm_add_pd (_mm_mul_pd (scale, curve), bias);
        const __m128d next = _mm_add_pd (b, _mm_mul_pd (servo, w));
        const __m128d finite = _mm_cmpeq_pd (_mm_sub_pd (next, next), zero); // false for inf and NaN
        // Selected per lane, so a non-finite result in one coil does not hold back the other's
        // servo.
        b = _mm_or_pd (_mm_and_pd (finite, next), _mm_andnot_pd (finite, b));
        _mm_store_pd (p + 2 * i, _mm_div_pd (w, gain));
    }

    // The servo ran on a local copy; writing it back lets the next block, or a call to process,
    // carry on from here.
    double lanes[2];
    _mm_storeu_pd (lanes, b);
    first.operatingPoint = lanes[0];
    second.operatingPoint = lanes[1];
#else
    for (int i = 0; i < n; ++i)
    {
        io[i].left = first.process (io[i].left);
        io[i].right = second.process (io[i].right);
    }
#endif
}

#include "engine/playback/TonearmWindow.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif

namespace
{
    constexpr double infinity = std::numeric_limits<double>::infinity();

#if defined(__SSE2__) || defined(_M_X64)
    // Lane by lane the arithmetic of the scalar form, two entries at a time, with the lowest value alongside (a
    // NaN entry gives min's second operand, so it never wins); the window's last entry (2n + 1 is odd) runs as
    // a pair that reads and writes one entry past the window.
    template <bool exact, bool wallA>
    int tracePairs (const TonearmWindow& window, double* values) noexcept
    {
        const int total = 2 * window.n + 1;
        const double* const walls = window.walls;
        const double* const shear = window.shear;
        const double* const height = window.height;
        const __m128d sinLanes = _mm_set1_pd (window.trackingSin), cosLanes = _mm_set1_pd (window.trackingCos);
        const __m128d scanLanes = _mm_set1_pd (window.inverseScan), tipLanes = _mm_set1_pd (window.tipHeight);
        const __m128d stepLanes = _mm_set1_pd (window.step), one = _mm_set1_pd (1.0), two = _mm_set1_pd (2.0);
        const __m128d zero = _mm_setzero_pd(), negate = _mm_set1_pd (-0.0);

        // The offsets k of the two entries, as doubles (exact for these small integers).
        __m128d k = _mm_set_pd (static_cast<double> (1 - window.n), static_cast<double> (-window.n));

        const auto pairAt = [&] (int j) noexcept
        {
            const __m128d w = _mm_loadu_pd (walls + j);
            __m128d x, h;

            if constexpr (exact)
            {
                const __m128d u = _mm_mul_pd (k, stepLanes);
                k = _mm_add_pd (k, two);
                const __m128d across = _mm_mul_pd (_mm_sub_pd (_mm_mul_pd (u, cosLanes), _mm_mul_pd (w, sinLanes)), scanLanes);
                x = _mm_add_pd (_mm_mul_pd (u, sinLanes), _mm_mul_pd (w, cosLanes));
                // max (arg, 0) gives 0 for a NaN argument, as std::max (0.0, arg) does.
                h = _mm_mul_pd (tipLanes, _mm_sqrt_pd (_mm_max_pd (_mm_sub_pd (one, _mm_mul_pd (across, across)), zero)));
            }
            else
            {
                x = _mm_add_pd (w, _mm_loadu_pd (shear + j));
                h = _mm_loadu_pd (height + j);
            }

            if constexpr (wallA)
                return _mm_xor_pd (_mm_add_pd (x, h), negate);
            else
                return _mm_sub_pd (x, h);
        };

        __m128d low = _mm_set1_pd (infinity);
        int j = 0;

        for (; j + 2 <= total; j += 2)
        {
            const __m128d value = pairAt (j);
            _mm_storeu_pd (values + j, value);
            low = _mm_min_pd (value, low);
        }

        const __m128d last = pairAt (j);
        _mm_storeu_pd (values + j, last);
        low = _mm_min_pd (_mm_unpacklo_pd (last, last), low);

        const double lowest = _mm_cvtsd_f64 (_mm_min_sd (low, _mm_unpackhi_pd (low, low)));

        // The entry the scan "first value below the lowest so far" picks: none below infinity keeps the first.
        if (! (lowest < infinity))
            return 0;

        const __m128d target = _mm_set1_pd (lowest);
        for (j = 0; j < total; j += 2)
            if (const int mask = _mm_movemask_pd (_mm_cmpeq_pd (_mm_loadu_pd (values + j), target)))
                return j + ((mask & 1) != 0 ? 0 : 1);

        return 0;
    }
#else
    template <bool exact, bool wallA>
    int tracePairs (const TonearmWindow& window, double* values) noexcept
    {
        const int total = 2 * window.n + 1;
        double lowest = infinity;
        int best = 0;

        for (int j = 0; j < total; ++j)
        {
            const double w = window.walls[j];
            double x, h;

            if constexpr (exact)
            {
                const double u = (j - window.n) * window.step;
                const double across = (u * window.trackingCos - w * window.trackingSin) * window.inverseScan;
                x = u * window.trackingSin + w * window.trackingCos;
                h = window.tipHeight * std::sqrt (std::max (0.0, 1.0 - across * across));
            }
            else
            {
                x = w + window.shear[j];
                h = window.height[j];
            }

            values[j] = wallA ? -(x + h) : x - h;

            if (values[j] < lowest)
            {
                lowest = values[j];
                best = j;
            }
        }

        return best;
    }
#endif
}

int traceTonearmWindowBaseline (const TonearmWindow& window, double* values) noexcept
{
    if (window.exact)
        return window.wallA ? tracePairs<true, true> (window, values) : tracePairs<true, false> (window, values);

    return window.wallA ? tracePairs<false, true> (window, values) : tracePairs<false, false> (window, values);
}

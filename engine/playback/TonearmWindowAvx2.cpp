#include "engine/playback/TonearmWindow.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
 #include <immintrin.h>

// Checked before main; cpu_init first, since static initialisers may run before libgcc's own.
const bool tonearmWindowHasAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}();

// Only the functions below are built for AVX2 (no header code is compiled here with it, so nothing the rest of
// the program links can pick up an AVX2 instruction); FMA stays off.
// Clang reads no GCC target pragma: it takes the same target as an attribute on every function below.
 #if defined(__clang__)
  #pragma clang attribute push (__attribute__ ((target ("avx2"))), apply_to = function)
 #else
  #pragma GCC push_options
  #pragma GCC target("avx2")
 #endif

namespace
{
    // The baseline form's arithmetic four entries at a time; the last one to three entries run as a quad that
    // reads and writes past the window, its extra lanes counted as infinity for the lowest value.
    template <bool exact, bool wallA>
    int traceQuads (const TonearmWindow& window, double* values) noexcept
    {
        const int total = 2 * window.n + 1;
        const double* const walls = window.walls;
        const double* const shear = window.shear;
        const double* const height = window.height;
        const __m256d sinLanes = _mm256_set1_pd (window.trackingSin), cosLanes = _mm256_set1_pd (window.trackingCos);
        const __m256d scanLanes = _mm256_set1_pd (window.inverseScan), tipLanes = _mm256_set1_pd (window.tipHeight);
        const __m256d stepLanes = _mm256_set1_pd (window.step), one = _mm256_set1_pd (1.0), four = _mm256_set1_pd (4.0);
        const __m256d zero = _mm256_setzero_pd(), negate = _mm256_set1_pd (-0.0);
        const __m256d infinity = _mm256_set1_pd (__builtin_inf()), laneIndex = _mm256_set_pd (3.0, 2.0, 1.0, 0.0);

        // The offsets k of the four entries, as doubles (exact for these small integers).
        __m256d k = _mm256_add_pd (_mm256_set1_pd (static_cast<double> (-window.n)), laneIndex);

        const auto quadAt = [&] (int j) noexcept
        {
            const __m256d w = _mm256_loadu_pd (walls + j);
            __m256d x, h;

            if constexpr (exact)
            {
                const __m256d u = _mm256_mul_pd (k, stepLanes);
                k = _mm256_add_pd (k, four);
                const __m256d across = _mm256_mul_pd (_mm256_sub_pd (_mm256_mul_pd (u, cosLanes), _mm256_mul_pd (w, sinLanes)), scanLanes);
                x = _mm256_add_pd (_mm256_mul_pd (u, sinLanes), _mm256_mul_pd (w, cosLanes));
                h = _mm256_mul_pd (tipLanes, _mm256_sqrt_pd (_mm256_max_pd (_mm256_sub_pd (one, _mm256_mul_pd (across, across)), zero)));
            }
            else
            {
                x = _mm256_add_pd (w, _mm256_loadu_pd (shear + j));
                h = _mm256_loadu_pd (height + j);
            }

            if constexpr (wallA)
                return _mm256_xor_pd (_mm256_add_pd (x, h), negate);
            else
                return _mm256_sub_pd (x, h);
        };

        __m256d low = infinity;
        int j = 0;

        for (; j + 4 <= total; j += 4)
        {
            const __m256d value = quadAt (j);
            _mm256_storeu_pd (values + j, value);
            low = _mm256_min_pd (value, low);
        }

        const __m256d last = quadAt (j);
        _mm256_storeu_pd (values + j, last);
        const __m256d inside = _mm256_cmp_pd (laneIndex, _mm256_set1_pd (static_cast<double> (total - j)), _CMP_LT_OQ);
        low = _mm256_min_pd (_mm256_blendv_pd (infinity, last, inside), low);

        // The lowest of exact values (NaN never among them) is the same whatever the order.
        __m128d pair = _mm_min_pd (_mm256_castpd256_pd128 (low), _mm256_extractf128_pd (low, 1));
        const double lowest = _mm_cvtsd_f64 (_mm_min_sd (pair, _mm_unpackhi_pd (pair, pair)));

        if (! (lowest < __builtin_inf()))
            return 0;

        const __m256d target = _mm256_set1_pd (lowest);
        for (j = 0; j < total; j += 4)
            if (const int mask = _mm256_movemask_pd (_mm256_cmp_pd (_mm256_loadu_pd (values + j), target, _CMP_EQ_OQ)))
                return j + __builtin_ctz (static_cast<unsigned> (mask));

        return 0;
    }
}

int traceTonearmWindowAvx2 (const TonearmWindow& window, double* values) noexcept
{
    if (window.exact)
        return window.wallA ? traceQuads<true, true> (window, values) : traceQuads<true, false> (window, values);

    return window.wallA ? traceQuads<false, true> (window, values) : traceQuads<false, false> (window, values);
}

 #if defined(__clang__)
  #pragma clang attribute pop
 #else
  #pragma GCC pop_options
 #endif
#else
const bool tonearmWindowHasAvx2 = false;

int traceTonearmWindowAvx2 (const TonearmWindow& window, double* values) noexcept
{
    return traceTonearmWindowBaseline (window, values);
}
#endif

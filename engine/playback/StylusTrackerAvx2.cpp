#include "engine/playback/StylusTracker.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
 #include <immintrin.h>

// Checked before main; cpu_init first, since static initialisers may run before libgcc's own.
const bool stylusRingsHaveAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}();

// Only the function below is built for AVX2 (no header code is compiled here with it); FMA stays off.
// Clang reads no GCC target pragma: it takes the same target as an attribute on every function below.
 #if defined(__clang__)
  #pragma clang attribute push (__attribute__ ((target ("avx2"))), apply_to = function)
 #else
  #pragma GCC push_options
  #pragma GCC target("avx2")
 #endif

void widenStylusRingsAvx2 (double* ringA, double* ringB, int count, int jTop, double a, double b, double centre,
                           double inverse) noexcept
{
    const double towardsA = centre - a;
    const double towardsB = centre - b;
    const __m256d aLanes = _mm256_set1_pd (a), bLanes = _mm256_set1_pd (b);
    const __m256d towardsALanes = _mm256_set1_pd (towardsA), towardsBLanes = _mm256_set1_pd (towardsB);
    const __m256d inverseLanes = _mm256_set1_pd (inverse), four = _mm256_set1_pd (4.0);
    // The entries' distances from the newest sample, exact small integers.
    __m256d j = _mm256_sub_pd (_mm256_set1_pd (static_cast<double> (jTop)), _mm256_set_pd (3.0, 2.0, 1.0, 0.0));
    int m = 0;

    for (; m + 4 <= count; m += 4)
    {
        const __m256d t = _mm256_mul_pd (j, inverseLanes);
        j = _mm256_sub_pd (j, four);
        const __m256d x = _mm256_add_pd (aLanes, _mm256_mul_pd (towardsALanes, t));
        const __m256d y = _mm256_add_pd (bLanes, _mm256_mul_pd (towardsBLanes, t));
        _mm256_storeu_pd (ringA + m, _mm256_min_pd (x, _mm256_loadu_pd (ringA + m)));
        _mm256_storeu_pd (ringB + m, _mm256_max_pd (y, _mm256_loadu_pd (ringB + m)));
    }

    for (; m < count; ++m)
    {
        const double t = (jTop - m) * inverse;
        const double x = a + towardsA * t;
        const double y = b + towardsB * t;
        ringA[m] = x < ringA[m] ? x : ringA[m];
        ringB[m] = ringB[m] < y ? y : ringB[m];
    }
}

 #if defined(__clang__)
  #pragma clang attribute pop
 #else
  #pragma GCC pop_options
 #endif
#else
const bool stylusRingsHaveAvx2 = false;

void widenStylusRingsAvx2 (double* ringA, double* ringB, int count, int jTop, double a, double b, double centre,
                           double inverse) noexcept
{
    widenStylusRingsBaseline (ringA, ringB, count, jTop, a, b, centre, inverse);
}
#endif

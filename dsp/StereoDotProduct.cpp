#include "dsp/StereoDotProduct.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
 #include <immintrin.h>

// Checked before main; cpu_init first, since static initialisers may run before libgcc's own.
const bool stereoDotProductHasAvx = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") != 0;
}();

// Lanes (s0 | s1) and (s2 | s3): frame i and i + 1 in one register with taps (t_i, t_i, t_i+1, t_i+1), the
// same products and additions per partial sum as the baseline form.
__attribute__ ((target ("avx"))) StereoFrame stereoDotProductAvx (const double* taps, const StereoFrame* frames,
                                                                  std::uint32_t count) noexcept
{
    const auto* f = reinterpret_cast<const double*> (frames);
    __m256d s01 = _mm256_setzero_pd(), s23 = _mm256_setzero_pd();

    for (std::uint32_t i = 0; i < count; i += 4)
    {
        // (t_a, t_b) in both halves, then (t_a, t_a | t_b, t_b).
        const __m128d p01 = _mm_loadu_pd (taps + i), p23 = _mm_loadu_pd (taps + i + 2);
        const __m256d t01 = _mm256_permute_pd (_mm256_insertf128_pd (_mm256_castpd128_pd256 (p01), p01, 1), 0b1100);
        const __m256d t23 = _mm256_permute_pd (_mm256_insertf128_pd (_mm256_castpd128_pd256 (p23), p23, 1), 0b1100);
        s01 = _mm256_add_pd (s01, _mm256_mul_pd (t01, _mm256_loadu_pd (f + 2 * i)));
        s23 = _mm256_add_pd (s23, _mm256_mul_pd (t23, _mm256_loadu_pd (f + 2 * i + 4)));
    }

    const __m128d s0 = _mm256_castpd256_pd128 (s01), s1 = _mm256_extractf128_pd (s01, 1);
    const __m128d s2 = _mm256_castpd256_pd128 (s23), s3 = _mm256_extractf128_pd (s23, 1);
    StereoFrame result;
    _mm_storeu_pd (&result.left, _mm_add_pd (_mm_add_pd (s3, s2), _mm_add_pd (s1, s0)));
    return result;
}
#else
const bool stereoDotProductHasAvx = false;

StereoFrame stereoDotProductAvx (const double* taps, const StereoFrame* frames, std::uint32_t count) noexcept
{
    return stereoDotProductBaseline (taps, frames, count);
}
#endif

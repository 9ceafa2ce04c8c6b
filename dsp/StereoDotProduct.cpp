/*
 * Sums double taps times stereo frames in vector forms of several widths, with the same bits
 * whichever one runs. Two values set at start-up steer the header's inline dispatchers to a form
 * the processor has. The vector forms add frame i into partial sum i mod 4 and join the sums as
 * (s3 + s2) + (s1 + s0); regrouping the additions in one form would make results depend on the
 * processor. Builds that are not GCC-style x86 get functions of the same names that end in the
 * baseline code.
 */
#include "dsp/StereoDotProduct.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
 #include <immintrin.h>

// Checked before main; cpu_init first, since static initialisers may run before libgcc's own.
const bool stereoDotProductHasAvx = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") != 0;
}();

// A static initialiser that runs before this one reads zero here and so takes the baseline form,
// which needs no AVX and gives the same bits.
const int stereoDotProductLevel = []
{
    __builtin_cpu_init();

    // The widest form is tested first: a processor with AVX-512F has AVX too and would otherwise
    // stop at level 1.
    if (__builtin_cpu_supports ("avx512f"))
        return 2;

    return __builtin_cpu_supports ("avx") ? 1 : 0;
}();

// Lanes (s0 | s1) and (s2 | s3): frame i and i + 1 in one register with taps (t_i, t_i, t_i+1, t_i+1), the
// same products and additions per partial sum as the baseline form.
__attribute__ ((target ("avx"))) StereoFrame stereoDotProductAvx (const double* taps, const StereoFrame* frames,
                                                                  std::uint32_t count) noexcept
{
    const auto* f = reinterpret_cast<const double*> (frames);
    // The low half of s01 gathers frames 0, 4, 8 and so on, its high half frames 1, 5, 9; s23 does
    // the same for frames 2 and 3 of each four.
    __m256d s01 = _mm256_setzero_pd(), s23 = _mm256_setzero_pd();

    // Each pass reads four taps and four frames, so count must be a multiple of 4: a count of 6
    // would read up to index 7.
    for (std::uint32_t i = 0; i < count; i += 4)
    {
        // (t_a, t_b) in both halves, then (t_a, t_a | t_b, t_b).
        const __m128d p01 = _mm_loadu_pd (taps + i), p23 = _mm_loadu_pd (taps + i + 2);
        // Two mask bits serve each half: 00 repeats the first value in the low half, 11 the second
        // in the high half. Taps (3, 5) become (3, 3 | 5, 5).
        const __m256d t01 = _mm256_permute_pd (_mm256_insertf128_pd (_mm256_castpd128_pd256 (p01), p01, 1), 0b1100);
        const __m256d t23 = _mm256_permute_pd (_mm256_insertf128_pd (_mm256_castpd128_pd256 (p23), p23, 1), 0b1100);
        // The product is rounded before it is added; a fused multiply-add would skip that rounding
        // and lose the match with the baseline. Frames load unaligned because StereoFrame
        // guarantees 16 bytes, not 32.
        s01 = _mm256_add_pd (s01, _mm256_mul_pd (t01, _mm256_loadu_pd (f + 2 * i)));
        s23 = _mm256_add_pd (s23, _mm256_mul_pd (t23, _mm256_loadu_pd (f + 2 * i + 4)));
    }

    const __m128d s0 = _mm256_castpd256_pd128 (s01), s1 = _mm256_extractf128_pd (s01, 1);
    const __m128d s2 = _mm256_castpd256_pd128 (s23), s3 = _mm256_extractf128_pd (s23, 1);
    StereoFrame result;
    _mm_storeu_pd (&result.left, _mm_add_pd (_mm_add_pd (s3, s2), _mm_add_pd (s1, s0)));
    return result;
}
// The paired taps (t_i, t_i, t_i+1, t_i+1) load as one vector. Eight frames per pass where the count allows
// (each partial sum still adds its products in frame order), then the last four.
__attribute__ ((target ("avx"))) StereoFrame stereoDotProductPairedAvx (const double* pairedTaps,
                                                                        const StereoFrame* frames,
                                                                        std::uint32_t count) noexcept
{
    const auto* f = reinterpret_cast<const double*> (frames);
    const double* t = pairedTaps;
    // A frame takes two doubles. For a count of 12, 12 & ~7 is 8, so the end lies 16 doubles in:
    // one pass of eight frames, then the step of four.
    const double* const end8 = pairedTaps + 2 * (count & ~7u);
    __m256d s01 = _mm256_setzero_pd(), s23 = _mm256_setzero_pd();

    for (; t != end8; t += 16, f += 16)
    {
        s01 = _mm256_add_pd (s01, _mm256_mul_pd (_mm256_load_pd (t), _mm256_loadu_pd (f)));
        s23 = _mm256_add_pd (s23, _mm256_mul_pd (_mm256_load_pd (t + 4), _mm256_loadu_pd (f + 4)));
        // Frames 4 and 5 go into the same sum as frames 0 and 1, after them. A separate sum for
        // the second half of the pass would change the rounding.
        s01 = _mm256_add_pd (s01, _mm256_mul_pd (_mm256_load_pd (t + 8), _mm256_loadu_pd (f + 8)));
        s23 = _mm256_add_pd (s23, _mm256_mul_pd (_mm256_load_pd (t + 12), _mm256_loadu_pd (f + 12)));
    }

    // Bit 2 of the count tells whether four frames are left. The two bits below it are not looked
    // at, so a count of 6 would sum only four frames.
    if ((count & 4u) != 0)
    {
        s01 = _mm256_add_pd (s01, _mm256_mul_pd (_mm256_load_pd (t), _mm256_loadu_pd (f)));
        s23 = _mm256_add_pd (s23, _mm256_mul_pd (_mm256_load_pd (t + 4), _mm256_loadu_pd (f + 4)));
    }

    const __m128d s0 = _mm256_castpd256_pd128 (s01), s1 = _mm256_extractf128_pd (s01, 1);
    const __m128d s2 = _mm256_castpd256_pd128 (s23), s3 = _mm256_extractf128_pd (s23, 1);
    StereoFrame result;
    _mm_storeu_pd (&result.left, _mm_add_pd (_mm_add_pd (s3, s2), _mm_add_pd (s1, s0)));
    return result;
}

// Lanes (s0 | s1 | s2 | s3): frames i to i + 3 in one register.
__attribute__ ((target ("avx512f"))) StereoFrame stereoDotProductPairedAvx512 (const double* pairedTaps,
                                                                               const StereoFrame* frames,
                                                                               std::uint32_t count) noexcept
{
    const auto* f = reinterpret_cast<const double*> (frames);
    const double* t = pairedTaps;
    const double* const end8 = pairedTaps + 2 * (count & ~7u);
    // One register holds all four partial sums as (left, right) pairs, s0 in the lowest two
    // doubles.
    __m512d s = _mm512_setzero_pd();

    for (; t != end8; t += 16, f += 16)
    {
        // The aligned tap loads need the 64-byte alignment of the paired layout; the 32 bytes that
        // are enough for the AVX form are not enough here.
        s = _mm512_add_pd (s, _mm512_mul_pd (_mm512_load_pd (t), _mm512_loadu_pd (f)));
        s = _mm512_add_pd (s, _mm512_mul_pd (_mm512_load_pd (t + 8), _mm512_loadu_pd (f + 8)));
    }

    if ((count & 4u) != 0)
        s = _mm512_add_pd (s, _mm512_mul_pd (_mm512_load_pd (t), _mm512_loadu_pd (f)));

    // Through memory: g++ 12's lane extraction intrinsics warn of an uninitialised operand.
    alignas (64) double lanes[8];
    _mm512_store_pd (lanes, s);
    // Doubles 0 and 1 are s0, 2 and 3 are s1, 4 and 5 are s2, 6 and 7 are s3.
    const __m128d s0 = _mm_load_pd (lanes), s1 = _mm_load_pd (lanes + 2);
    const __m128d s2 = _mm_load_pd (lanes + 4), s3 = _mm_load_pd (lanes + 6);
    StereoFrame result;
    _mm_storeu_pd (&result.left, _mm_add_pd (_mm_add_pd (s3, s2), _mm_add_pd (s1, s0)));
    return result;
}
// (s3 + s2) + (s1 + s0) from the lanes (s0 | s1) and (s2 | s3).
static inline __attribute__ ((target ("avx"), always_inline)) void combinePartialSums (__m256d s01, __m256d s23,
                                                                                       StereoFrame& result) noexcept
{
    const __m128d s0 = _mm256_castpd256_pd128 (s01), s1 = _mm256_extractf128_pd (s01, 1);
    const __m128d s2 = _mm256_castpd256_pd128 (s23), s3 = _mm256_extractf128_pd (s23, 1);
    _mm_storeu_pd (&result.left, _mm_add_pd (_mm_add_pd (s3, s2), _mm_add_pd (s1, s0)));
}

__attribute__ ((target ("avx"))) void stereoDotProductPairedTwoAvx (const double* tapsA, const StereoFrame* framesA,
                                                                    const double* tapsB, const StereoFrame* framesB,
                                                                    std::uint32_t count, StereoFrame* out) noexcept
{
    const auto* fA = reinterpret_cast<const double*> (framesA);
    const auto* fB = reinterpret_cast<const double*> (framesB);
    // The a sums belong to out[0] and the b sums to out[1]. They never mix, so each result has the
    // rounding of a single call.
    __m256d a01 = _mm256_setzero_pd(), a23 = _mm256_setzero_pd(), b01 = _mm256_setzero_pd(), b23 = _mm256_setzero_pd();
    // Counts doubles, widened before doubling: 12 frames give n = 24, which is three passes of 8.
    // There is no step for leftovers, so count must be a multiple of 4.
    const std::size_t n = 2 * (std::size_t) count;

    // One set of taps over two runs of frames (a FIR's neighbouring outputs) or two sets over one run (the
    // phases of an interpolator): the shared operand is loaded once.
    if (tapsA == tapsB)
    {
        // The test compares addresses, not tap values. Equal taps stored in two places take a
        // later branch and give the same result with more loads.
        for (std::size_t j = 0; j < n; j += 8)
        {
            const __m256d t01 = _mm256_load_pd (tapsA + j), t23 = _mm256_load_pd (tapsA + j + 4);
            a01 = _mm256_add_pd (a01, _mm256_mul_pd (t01, _mm256_loadu_pd (fA + j)));
            b01 = _mm256_add_pd (b01, _mm256_mul_pd (t01, _mm256_loadu_pd (fB + j)));
            a23 = _mm256_add_pd (a23, _mm256_mul_pd (t23, _mm256_loadu_pd (fA + j + 4)));
            b23 = _mm256_add_pd (b23, _mm256_mul_pd (t23, _mm256_loadu_pd (fB + j + 4)));
        }
    }
    else if (fA == fB)
    {
        for (std::size_t j = 0; j < n; j += 8)
        {
            const __m256d f01 = _mm256_loadu_pd (fA + j), f23 = _mm256_loadu_pd (fA + j + 4);
            a01 = _mm256_add_pd (a01, _mm256_mul_pd (_mm256_load_pd (tapsA + j), f01));
            b01 = _mm256_add_pd (b01, _mm256_mul_pd (_mm256_load_pd (tapsB + j), f01));
            a23 = _mm256_add_pd (a23, _mm256_mul_pd (_mm256_load_pd (tapsA + j + 4), f23));
            b23 = _mm256_add_pd (b23, _mm256_mul_pd (_mm256_load_pd (tapsB + j + 4), f23));
        }
    }
    else for (std::size_t j = 0; j < n; j += 8)
    {
        // Nothing is shared here, so each sum loads its own taps and frames; the order of
        // additions is that of the branches above.
        a01 = _mm256_add_pd (a01, _mm256_mul_pd (_mm256_load_pd (tapsA + j), _mm256_loadu_pd (fA + j)));
        b01 = _mm256_add_pd (b01, _mm256_mul_pd (_mm256_load_pd (tapsB + j), _mm256_loadu_pd (fB + j)));
        a23 = _mm256_add_pd (a23, _mm256_mul_pd (_mm256_load_pd (tapsA + j + 4), _mm256_loadu_pd (fA + j + 4)));
        b23 = _mm256_add_pd (b23, _mm256_mul_pd (_mm256_load_pd (tapsB + j + 4), _mm256_loadu_pd (fB + j + 4)));
    }

    combinePartialSums (a01, a23, out[0]);
    combinePartialSums (b01, b23, out[1]);
}

__attribute__ ((target ("avx512f"))) void stereoDotProductPairedTwoAvx512 (const double* tapsA, const StereoFrame* framesA,
                                                                           const double* tapsB, const StereoFrame* framesB,
                                                                           std::uint32_t count, StereoFrame* out) noexcept
{
    const auto* fA = reinterpret_cast<const double*> (framesA);
    const auto* fB = reinterpret_cast<const double*> (framesB);
    __m512d a = _mm512_setzero_pd(), b = _mm512_setzero_pd();
    const std::size_t n = 2 * (std::size_t) count;

    // The same three cases as in the AVX form, with four frames per register instead of two.
    if (tapsA == tapsB)
    {
        for (std::size_t j = 0; j < n; j += 8)
        {
            const __m512d t = _mm512_load_pd (tapsA + j);
            a = _mm512_add_pd (a, _mm512_mul_pd (t, _mm512_loadu_pd (fA + j)));
            b = _mm512_add_pd (b, _mm512_mul_pd (t, _mm512_loadu_pd (fB + j)));
        }
    }
    else if (fA == fB)
    {
        for (std::size_t j = 0; j < n; j += 8)
        {
            const __m512d f = _mm512_loadu_pd (fA + j);
            a = _mm512_add_pd (a, _mm512_mul_pd (_mm512_load_pd (tapsA + j), f));
            b = _mm512_add_pd (b, _mm512_mul_pd (_mm512_load_pd (tapsB + j), f));
        }
    }
    else for (std::size_t j = 0; j < n; j += 8)
    {
        a = _mm512_add_pd (a, _mm512_mul_pd (_mm512_load_pd (tapsA + j), _mm512_loadu_pd (fA + j)));
        b = _mm512_add_pd (b, _mm512_mul_pd (_mm512_load_pd (tapsB + j), _mm512_loadu_pd (fB + j)));
    }

    alignas (64) double lanes[16];
    // The a sums fill lanes 0 to 7 and the b sums lanes 8 to 15; both stores are aligned, hence
    // the 64-byte array.
    _mm512_store_pd (lanes, a);
    _mm512_store_pd (lanes + 8, b);

    for (int k = 0; k < 2; ++k)
    {
        // For k = 1 this points at lane 8, so s0 to s3 of the second sum are lanes 8, 10, 12 and
        // 14 onwards.
        const double* l = lanes + 8 * k;
        _mm_storeu_pd (&out[k].left, _mm_add_pd (_mm_add_pd (_mm_load_pd (l + 6), _mm_load_pd (l + 4)),
                                                 _mm_add_pd (_mm_load_pd (l + 2), _mm_load_pd (l))));
    }
}
#else
// False and 0 keep the header's dispatchers on the baseline. The functions below still have to
// exist, because those dispatchers refer to them by name.
const bool stereoDotProductHasAvx = false;
const int stereoDotProductLevel = 0;

StereoFrame stereoDotProductPairedAvx (const double* pairedTaps, const StereoFrame* frames, std::uint32_t count) noexcept
{
    return stereoDotProductPairedBaseline (pairedTaps, frames, count);
}

StereoFrame stereoDotProductPairedAvx512 (const double* pairedTaps, const StereoFrame* frames, std::uint32_t count) noexcept
{
    return stereoDotProductPairedBaseline (pairedTaps, frames, count);
}

void stereoDotProductPairedTwoAvx (const double* tapsA, const StereoFrame* framesA, const double* tapsB,
                                   const StereoFrame* framesB, std::uint32_t count, StereoFrame* out) noexcept
{
    // out[0] is written before the second sum reads its input, so out must not overlap tapsB or
    // framesB.
    out[0] = stereoDotProductPairedBaseline (tapsA, framesA, count);
    out[1] = stereoDotProductPairedBaseline (tapsB, framesB, count);
}

void stereoDotProductPairedTwoAvx512 (const double* tapsA, const StereoFrame* framesA, const double* tapsB,
                                      const StereoFrame* framesB, std::uint32_t count, StereoFrame* out) noexcept
{
    // In this branch the AVX name is plain baseline code too, so no wider instructions are needed.
    stereoDotProductPairedTwoAvx (tapsA, framesA, tapsB, framesB, count, out);
}

StereoFrame stereoDotProductAvx (const double* taps, const StereoFrame* frames, std::uint32_t count) noexcept
{
    return stereoDotProductBaseline (taps, frames, count);
}
#endif

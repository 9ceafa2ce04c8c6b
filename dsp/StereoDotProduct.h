#pragma once

#include "dsp/StereoFrame.h"

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif

/** The AVX form of stereoDotProduct: two frames per instruction with the same four partial sums in the
    same order, so the same bits (FMA stays off). Call only where stereoDotProductHasAvx is true. */
StereoFrame stereoDotProductAvx (const double* taps, const StereoFrame* frames, std::uint32_t count) noexcept;

/** Whether this processor runs stereoDotProductAvx (checked once at start-up). */
extern const bool stereoDotProductHasAvx;

/** The forms of stereoDotProductPaired: 0 baseline (SSE2), 1 AVX, 2 AVX-512F. The widest the processor runs,
    chosen once at start-up (valgrind reports no AVX-512, so the AVX form runs under it). */
extern const int stereoDotProductLevel;

/** stereoDotProductPaired's AVX form: two frames per instruction. Needs AVX. */
StereoFrame stereoDotProductPairedAvx (const double* pairedTaps, const StereoFrame* frames, std::uint32_t count) noexcept;

/** stereoDotProductPairedTwo's AVX form. Needs AVX. */
void stereoDotProductPairedTwoAvx (const double* tapsA, const StereoFrame* framesA, const double* tapsB,
                                   const StereoFrame* framesB, std::uint32_t count, StereoFrame* out) noexcept;

/** stereoDotProductPairedTwo's AVX-512 form. Needs AVX-512F. */
void stereoDotProductPairedTwoAvx512 (const double* tapsA, const StereoFrame* framesA, const double* tapsB,
                                      const StereoFrame* framesB, std::uint32_t count, StereoFrame* out) noexcept;

/** stereoDotProductPaired's AVX-512 form: four frames per instruction, the four partial sums as the four
    lanes. Needs AVX-512F. */
StereoFrame stereoDotProductPairedAvx512 (const double* pairedTaps, const StereoFrame* frames,
                                          std::uint32_t count) noexcept;

/** stereoDotProduct for baseline x86-64 (SSE2). */
inline StereoFrame stereoDotProductBaseline (const double* taps, const StereoFrame* frames, std::uint32_t count) noexcept
{
#if defined(__SSE2__) || defined(_M_X64)
    const auto* f = reinterpret_cast<const double*> (frames);
    __m128d s0 = _mm_setzero_pd(), s1 = _mm_setzero_pd(), s2 = _mm_setzero_pd(), s3 = _mm_setzero_pd();

    for (std::uint32_t i = 0; i < count; i += 4)
    {
        s0 = _mm_add_pd (s0, _mm_mul_pd (_mm_set1_pd (taps[i]), _mm_load_pd (f + 2 * i)));
        s1 = _mm_add_pd (s1, _mm_mul_pd (_mm_set1_pd (taps[i + 1]), _mm_load_pd (f + 2 * i + 2)));
        s2 = _mm_add_pd (s2, _mm_mul_pd (_mm_set1_pd (taps[i + 2]), _mm_load_pd (f + 2 * i + 4)));
        s3 = _mm_add_pd (s3, _mm_mul_pd (_mm_set1_pd (taps[i + 3]), _mm_load_pd (f + 2 * i + 6)));
    }

    StereoFrame result;
    _mm_store_pd (&result.left, _mm_add_pd (_mm_add_pd (s3, s2), _mm_add_pd (s1, s0)));
    return result;
#else
    double l0 = 0, l1 = 0, l2 = 0, l3 = 0, r0 = 0, r1 = 0, r2 = 0, r3 = 0;

    for (std::uint32_t i = 0; i < count; i += 4)
    {
        l0 += taps[i] * frames[i].left;          r0 += taps[i] * frames[i].right;
        l1 += taps[i + 1] * frames[i + 1].left;  r1 += taps[i + 1] * frames[i + 1].right;
        l2 += taps[i + 2] * frames[i + 2].left;  r2 += taps[i + 2] * frames[i + 2].right;
        l3 += taps[i + 3] * frames[i + 3].left;  r3 += taps[i + 3] * frames[i + 3].right;
    }

    return { (l3 + l2) + (l1 + l0), (r3 + r2) + (r1 + r0) };
#endif
}

/** Sum of taps[i] x frames[i] over count frames (a multiple of 4), as a stereo pair: the kernel of every FIR
    filter and resampler. Four partial sums, combined as (s3 + s2) + (s1 + s0). Frames must be 16-byte
    aligned. Runs the AVX form where the processor has it. No allocation; any thread.
*/
inline StereoFrame stereoDotProduct (const double* taps, const StereoFrame* frames, std::uint32_t count) noexcept
{
    if (stereoDotProductHasAvx)
        return stereoDotProductAvx (taps, frames, count);

    return stereoDotProductBaseline (taps, frames, count);
}

/** stereoDotProductPaired for baseline x86-64 (SSE2). */
inline StereoFrame stereoDotProductPairedBaseline (const double* pairedTaps, const StereoFrame* frames,
                                                   std::uint32_t count) noexcept
{
#if defined(__SSE2__) || defined(_M_X64)
    const auto* f = reinterpret_cast<const double*> (frames);
    __m128d s0 = _mm_setzero_pd(), s1 = _mm_setzero_pd(), s2 = _mm_setzero_pd(), s3 = _mm_setzero_pd();

    for (std::uint32_t i = 0; i < 2 * count; i += 8)
    {
        s0 = _mm_add_pd (s0, _mm_mul_pd (_mm_load_pd (pairedTaps + i), _mm_load_pd (f + i)));
        s1 = _mm_add_pd (s1, _mm_mul_pd (_mm_load_pd (pairedTaps + i + 2), _mm_load_pd (f + i + 2)));
        s2 = _mm_add_pd (s2, _mm_mul_pd (_mm_load_pd (pairedTaps + i + 4), _mm_load_pd (f + i + 4)));
        s3 = _mm_add_pd (s3, _mm_mul_pd (_mm_load_pd (pairedTaps + i + 6), _mm_load_pd (f + i + 6)));
    }

    StereoFrame result;
    _mm_store_pd (&result.left, _mm_add_pd (_mm_add_pd (s3, s2), _mm_add_pd (s1, s0)));
    return result;
#else
    double l0 = 0, l1 = 0, l2 = 0, l3 = 0, r0 = 0, r1 = 0, r2 = 0, r3 = 0;
    const double* t = pairedTaps;

    for (std::uint32_t i = 0; i < count; i += 4)
    {
        l0 += t[2 * i] * frames[i].left;          r0 += t[2 * i + 1] * frames[i].right;
        l1 += t[2 * i + 2] * frames[i + 1].left;  r1 += t[2 * i + 3] * frames[i + 1].right;
        l2 += t[2 * i + 4] * frames[i + 2].left;  r2 += t[2 * i + 5] * frames[i + 2].right;
        l3 += t[2 * i + 6] * frames[i + 3].left;  r3 += t[2 * i + 7] * frames[i + 3].right;
    }

    return { (l3 + l2) + (l1 + l0), (r3 + r2) + (r1 + r0) };
#endif
}

/** stereoDotProduct with every tap stored twice in a row (t0, t0, t1, t1, ...; 2 x count values, 64-byte
    aligned), so a tap pair loads as one vector: the same products and partial sums, so the same bits, in
    fewer instructions. FirFilter keeps its taps in this form too (getPairedTaps). */
inline StereoFrame stereoDotProductPaired (const double* pairedTaps, const StereoFrame* frames, std::uint32_t count) noexcept
{
    if (stereoDotProductLevel >= 2)
        return stereoDotProductPairedAvx512 (pairedTaps, frames, count);

    if (stereoDotProductLevel == 1)
        return stereoDotProductPairedAvx (pairedTaps, frames, count);

    return stereoDotProductPairedBaseline (pairedTaps, frames, count);
}

/** Two stereoDotProductPaired of one length in one pass: out[0] from (tapsA, framesA), out[1] from (tapsB,
    framesB), each with the bits of its own single call. The two sums are independent, so their additions
    overlap in time where one sum alone waits on each addition. */
inline void stereoDotProductPairedTwo (const double* tapsA, const StereoFrame* framesA, const double* tapsB,
                                       const StereoFrame* framesB, std::uint32_t count, StereoFrame* out) noexcept
{
    if (stereoDotProductLevel >= 2)
        return stereoDotProductPairedTwoAvx512 (tapsA, framesA, tapsB, framesB, count, out);

    if (stereoDotProductLevel == 1)
        return stereoDotProductPairedTwoAvx (tapsA, framesA, tapsB, framesB, count, out);

    out[0] = stereoDotProductPairedBaseline (tapsA, framesA, count);
    out[1] = stereoDotProductPairedBaseline (tapsB, framesB, count);
}

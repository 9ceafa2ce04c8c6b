#include "dsp/RealFftAvx.h"

#include "dsp/AlignedBlock64.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
 #include <immintrin.h>

const bool realFftHasAvx = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") != 0;
}();

// Everything below, the algorithm's templates included, is compiled for AVX; the lane types live in an
// unnamed namespace, so none of these instantiations can stand in for a baseline one at link time.
// Clang reads no GCC target pragma: it takes the same target as an attribute on every function below.
 #if defined(__clang__)
  #pragma clang attribute push (__attribute__ ((target ("avx"))), apply_to = function)
 #else
  #pragma GCC push_options
  #pragma GCC target("avx")
 #endif

 #include "dsp/RealFftAlgorithm.h"

namespace
{
    struct Quad
    {
        __m256d v;
    };

    inline Quad operator+ (Quad a, Quad b) noexcept { return { _mm256_add_pd (a.v, b.v) }; }
    inline Quad operator- (Quad a, Quad b) noexcept { return { _mm256_sub_pd (a.v, b.v) }; }
    inline Quad operator* (Quad a, Quad b) noexcept { return { _mm256_mul_pd (a.v, b.v) }; }
    inline Quad operator* (Quad a, double s) noexcept { return { _mm256_mul_pd (a.v, _mm256_set1_pd (s)) }; }

    inline __m256d joined (__m128d low, __m128d high) noexcept
    {
        return _mm256_insertf128_pd (_mm256_castpd128_pd256 (low), high, 1);
    }

    /** Four butterflies of one channel: lane l at p + l x stride. */
    struct MonoLanes
    {
        static constexpr int width = 4;
        static constexpr int groupedTable = 1;
        using V = Quad;

        static V broadcast (double x) noexcept { return { _mm256_set1_pd (x) }; }

        static V load (const double* p, std::ptrdiff_t s) noexcept
        {
            if (s == 1)
                return { _mm256_loadu_pd (p) };

            return { joined (_mm_loadh_pd (_mm_load_sd (p), p + s), _mm_loadh_pd (_mm_load_sd (p + 2 * s), p + 3 * s)) };
        }

        static void store (double* p, std::ptrdiff_t s, V v) noexcept
        {
            if (s == 1)
            {
                _mm256_storeu_pd (p, v.v);
                return;
            }

            const __m128d low = _mm256_castpd256_pd128 (v.v), high = _mm256_extractf128_pd (v.v, 1);
            _mm_storel_pd (p, low);
            _mm_storeh_pd (p + s, low);
            _mm_storel_pd (p + 2 * s, high);
            _mm_storeh_pd (p + 3 * s, high);
        }

        // Groups along a row (strides 2 and -2) hold their butterflies in the lane order 0, 2, 1, 3, which two
        // 256-bit loads and one unpack give; groups across rows use the natural order. A group never mixes
        // the two (its twiddles are either along the row too or broadcast), and the order of independent
        // lanes does not touch any value.
        static void loadComplex (const double* p, std::ptrdiff_t s, V& re, V& im) noexcept
        {
            __m256d a, b;

            if (s == 2)
            {
                a = _mm256_loadu_pd (p);       // r0 i0 r1 i1
                b = _mm256_loadu_pd (p + 4);   // r2 i2 r3 i3
            }
            else if (s == 0)
            {
                re.v = _mm256_broadcast_sd (p);
                im.v = _mm256_broadcast_sd (p + 1);
                return;
            }
            else if (s == -2)
            {
                a = joined (_mm_loadu_pd (p), _mm_loadu_pd (p - 2));       // r0 i0 r1 i1
                b = joined (_mm_loadu_pd (p - 4), _mm_loadu_pd (p - 6));   // r2 i2 r3 i3
            }
            else
            {
                a = joined (_mm_loadu_pd (p), _mm_loadu_pd (p + 2 * s));       // r0 i0 r2 i2
                b = joined (_mm_loadu_pd (p + s), _mm_loadu_pd (p + 3 * s));   // r1 i1 r3 i3
            }

            re.v = _mm256_unpacklo_pd (a, b);
            im.v = _mm256_unpackhi_pd (a, b);
        }

        static void loadGrouped (const double* p, V& re, V& im) noexcept
        {
            re.v = _mm256_loadu_pd (p);
            im.v = _mm256_loadu_pd (p + 4);
        }

        // Two neighbouring elements per lane, always in the natural lane order (edges of rows).
        static void loadPair (const double* p, std::ptrdiff_t s, V& a, V& b) noexcept
        {
            const __m256d x = joined (_mm_loadu_pd (p), _mm_loadu_pd (p + 2 * s));       // a0 b0 a2 b2
            const __m256d y = joined (_mm_loadu_pd (p + s), _mm_loadu_pd (p + 3 * s));   // a1 b1 a3 b3
            a.v = _mm256_unpacklo_pd (x, y);
            b.v = _mm256_unpackhi_pd (x, y);
        }

        static void storePair (double* p, std::ptrdiff_t s, V a, V b) noexcept
        {
            const __m256d x = _mm256_unpacklo_pd (a.v, b.v), y = _mm256_unpackhi_pd (a.v, b.v);
            _mm_storeu_pd (p, _mm256_castpd256_pd128 (x));
            _mm_storeu_pd (p + s, _mm256_castpd256_pd128 (y));
            _mm_storeu_pd (p + 2 * s, _mm256_extractf128_pd (x, 1));
            _mm_storeu_pd (p + 3 * s, _mm256_extractf128_pd (y, 1));
        }

        // Four rows of three elements (x y z) side by side: p[3 l + 0, 1, 2] in lane l of x, y, z.
        static void loadRows3 (const double* p, V& x, V& y, V& z) noexcept
        {
            const __m256d m0 = _mm256_loadu_pd (p), m1 = _mm256_loadu_pd (p + 4), m2 = _mm256_loadu_pd (p + 8);
            const __m256d a = _mm256_blend_pd (m0, m1, 0xc);               // x0 y0 x2 y2
            const __m256d b = _mm256_permute2f128_pd (m0, m2, 0x21);       // z0 x1 z2 x3
            const __m256d c = _mm256_blend_pd (m1, m2, 0xc);               // y1 z1 y3 z3
            x.v = _mm256_blend_pd (a, b, 0xa);
            y.v = _mm256_shuffle_pd (a, c, 0x5);
            z.v = _mm256_blend_pd (b, c, 0xa);
        }

        static void storeRows3 (double* p, V x, V y, V z) noexcept
        {
            const __m256d a = _mm256_unpacklo_pd (x.v, y.v);               // x0 y0 x2 y2
            const __m256d b = _mm256_shuffle_pd (z.v, x.v, 0xa);           // z0 x1 z2 x3
            const __m256d c = _mm256_unpackhi_pd (y.v, z.v);               // y1 z1 y3 z3
            _mm256_storeu_pd (p, _mm256_permute2f128_pd (a, b, 0x20));
            _mm256_storeu_pd (p + 4, _mm256_blend_pd (c, a, 0xc));
            _mm256_storeu_pd (p + 8, _mm256_permute2f128_pd (b, c, 0x31));
        }

        // Four rows of R elements side by side (R odd), element c of row l at p + R l + c, into v[c]. Memory is
        // taken in 128-bit halves h: x[i] holds (h_i, h_{i + R}), the halves of rows 0 and 2 or rows 1 and 3
        // that share a register lane.
        template <int R>
        __attribute__ ((always_inline)) static void loadRows (const double* p, V* v) noexcept
        {
            static_assert (R % 2 == 1, "rows of odd length");
            __m256d m[R], x[R];

            #pragma GCC unroll 32
            for (int j = 0; j < R; ++j)
                m[j] = _mm256_loadu_pd (p + 4 * j);

            #pragma GCC unroll 32
            for (int i = 0; i < R; ++i)
                x[i] = (i % 2 == 0) ? _mm256_blend_pd (m[i / 2], m[(i + R) / 2], 0xc)
                                    : _mm256_permute2f128_pd (m[i / 2], m[(i + R) / 2], 0x21);

            #pragma GCC unroll 32
            for (int c = 0; c < R; ++c)
                v[c].v = (c % 2 == 0) ? _mm256_blend_pd (x[c / 2], x[(R + c) / 2], 0xa)
                                      : _mm256_shuffle_pd (x[c / 2], x[(R + c) / 2], 0x5);
        }

        template <int R>
        __attribute__ ((always_inline)) static void storeRows (double* p, const V* v) noexcept
        {
            static_assert (R % 2 == 1, "rows of odd length");
            __m256d x[R];

            #pragma GCC unroll 32
            for (int i = 0; i < R; ++i)
            {
                if (2 * i + 1 < R)
                    x[i] = _mm256_unpacklo_pd (v[2 * i].v, v[2 * i + 1].v);
                else if (2 * i + 1 == R)
                    x[i] = _mm256_shuffle_pd (v[R - 1].v, v[0].v, 0xa);
                else
                    x[i] = _mm256_unpackhi_pd (v[2 * i - R].v, v[2 * i - R + 1].v);
            }

            #pragma GCC unroll 32
            for (int j = 0; j < R; ++j)
            {
                if (2 * j + 1 < R)
                    _mm256_storeu_pd (p + 4 * j, _mm256_permute2f128_pd (x[2 * j], x[2 * j + 1], 0x20));
                else if (2 * j + 1 == R)
                    _mm256_storeu_pd (p + 4 * j, _mm256_blend_pd (x[R - 1], x[0], 0xc));
                else
                    _mm256_storeu_pd (p + 4 * j, _mm256_permute2f128_pd (x[2 * j - R], x[2 * j + 1 - R], 0x31));
            }
        }

        // Four rows of five elements (a b c d e) side by side, as loadRows3 and storeRows3.
        static void loadRows5 (const double* p, V& a, V& b, V& c, V& d, V& e) noexcept
        {
            const __m256d m0 = _mm256_loadu_pd (p), m1 = _mm256_loadu_pd (p + 4), m2 = _mm256_loadu_pd (p + 8);
            const __m256d m3 = _mm256_loadu_pd (p + 12), m4 = _mm256_loadu_pd (p + 16);
            const __m256d q = _mm256_blend_pd (m0, m2, 0xc);               // a0 b0 a2 b2
            const __m256d r = _mm256_permute2f128_pd (m0, m3, 0x21);       // c0 d0 c2 d2
            const __m256d s = _mm256_blend_pd (m1, m3, 0xc);               // e0 a1 e2 a3
            const __m256d t = _mm256_permute2f128_pd (m1, m4, 0x21);       // b1 c1 b3 c3
            const __m256d u = _mm256_blend_pd (m2, m4, 0xc);               // d1 e1 d3 e3
            a.v = _mm256_blend_pd (q, s, 0xa);
            b.v = _mm256_shuffle_pd (q, t, 0x5);
            c.v = _mm256_blend_pd (r, t, 0xa);
            d.v = _mm256_shuffle_pd (r, u, 0x5);
            e.v = _mm256_blend_pd (s, u, 0xa);
        }

        static void storeRows5 (double* p, V a, V b, V c, V d, V e) noexcept
        {
            const __m256d q = _mm256_unpacklo_pd (a.v, b.v);               // a0 b0 a2 b2
            const __m256d r = _mm256_unpacklo_pd (c.v, d.v);               // c0 d0 c2 d2
            const __m256d s = _mm256_shuffle_pd (e.v, a.v, 0xa);           // e0 a1 e2 a3
            const __m256d t = _mm256_unpackhi_pd (b.v, c.v);               // b1 c1 b3 c3
            const __m256d u = _mm256_unpackhi_pd (d.v, e.v);               // d1 e1 d3 e3
            _mm256_storeu_pd (p, _mm256_permute2f128_pd (q, r, 0x20));
            _mm256_storeu_pd (p + 4, _mm256_permute2f128_pd (s, t, 0x20));
            _mm256_storeu_pd (p + 8, _mm256_blend_pd (u, q, 0xc));
            _mm256_storeu_pd (p + 12, _mm256_permute2f128_pd (r, s, 0x31));
            _mm256_storeu_pd (p + 16, _mm256_permute2f128_pd (t, u, 0x31));
        }

        static void storeComplex (double* p, std::ptrdiff_t s, V re, V im) noexcept
        {
            const __m256d a = _mm256_unpacklo_pd (re.v, im.v), b = _mm256_unpackhi_pd (re.v, im.v);

            if (s == 2)
            {
                _mm256_storeu_pd (p, a);
                _mm256_storeu_pd (p + 4, b);
            }
            else if (s == -2)
            {
                _mm_storeu_pd (p, _mm256_castpd256_pd128 (a));
                _mm_storeu_pd (p - 2, _mm256_extractf128_pd (a, 1));
                _mm_storeu_pd (p - 4, _mm256_castpd256_pd128 (b));
                _mm_storeu_pd (p - 6, _mm256_extractf128_pd (b, 1));
            }
            else
            {
                _mm_storeu_pd (p, _mm256_castpd256_pd128 (a));
                _mm_storeu_pd (p + s, _mm256_castpd256_pd128 (b));
                _mm_storeu_pd (p + 2 * s, _mm256_extractf128_pd (a, 1));
                _mm_storeu_pd (p + 3 * s, _mm256_extractf128_pd (b, 1));
            }
        }
    };

    /** Two butterflies of a stereo pair: (left, right) of lane l at p + l x stride. */
    struct StereoLanes
    {
        static constexpr int width = 2;
        static constexpr int groupedTable = -1;
        using V = Quad;

        static const double* at (const StereoFrame* p) noexcept { return &p->left; }
        static double* at (StereoFrame* p) noexcept { return &p->left; }

        static V broadcast (StereoFrame x) noexcept { return { _mm256_setr_pd (x.left, x.right, x.left, x.right) }; }

        static V load (const StereoFrame* p, std::ptrdiff_t s) noexcept
        {
            return { joined (_mm_loadu_pd (at (p)), _mm_loadu_pd (at (p + s))) };
        }

        static void store (StereoFrame* p, std::ptrdiff_t s, V v) noexcept
        {
            _mm_storeu_pd (at (p), _mm256_castpd256_pd128 (v.v));
            _mm_storeu_pd (at (p + s), _mm256_extractf128_pd (v.v, 1));
        }

        static void loadComplex (const StereoFrame* p, std::ptrdiff_t s, V& re, V& im) noexcept
        {
            re = load (p, s);
            im = load (p + 1, s);
        }

        static void loadGrouped (const StereoFrame* p, V& re, V& im) noexcept { loadComplex (p, 2, re, im); }
        static void loadPair (const StereoFrame* p, std::ptrdiff_t s, V& a, V& b) noexcept { loadComplex (p, s, a, b); }
        static void storePair (StereoFrame* p, std::ptrdiff_t s, V a, V b) noexcept { storeComplex (p, s, a, b); }

        static void storeComplex (StereoFrame* p, std::ptrdiff_t s, V re, V im) noexcept
        {
            store (p, s, re);
            store (p + 1, s, im);
        }
    };
}

void realFftTransformAvx (const RealFftSetup& setup, const double* in, double* out, double* work, bool backward, bool ordered) noexcept
{
    RealFftAlgorithm<double, MonoLanes>::transform (setup, in, out, work, backward, ordered);
}

void realFftTransformAvx (const RealFftSetup& setup, const StereoFrame* in, StereoFrame* out, StereoFrame* work, bool backward,
                          bool ordered) noexcept
{
    RealFftAlgorithm<StereoFrame, StereoLanes>::transform (setup, in, out, work, backward, ordered);
}

void realFftConvolveAccumulateAvx (int n, const double* a, const double* b, double* ab, double scale) noexcept
{
    RealFftAlgorithm<double, MonoLanes>::convolveAccumulate (n, a, b, ab, scale);
}

void realFftConvolveAccumulateAvx (int n, const StereoFrame* a, const StereoFrame* b, StereoFrame* ab, StereoFrame scale) noexcept
{
    RealFftAlgorithm<StereoFrame, StereoLanes>::convolveAccumulate (n, a, b, ab, scale);
}

 #if defined(__clang__)
  #pragma clang attribute pop
 #else
  #pragma GCC pop_options
 #endif
#else
const bool realFftHasAvx = false;

void realFftTransformAvx (const RealFftSetup&, const double*, double*, double*, bool, bool) noexcept {}
void realFftTransformAvx (const RealFftSetup&, const StereoFrame*, StereoFrame*, StereoFrame*, bool, bool) noexcept {}
void realFftConvolveAccumulateAvx (int, const double*, const double*, double*, double) noexcept {}
void realFftConvolveAccumulateAvx (int, const StereoFrame*, const StereoFrame*, StereoFrame*, StereoFrame) noexcept {}
#endif

#include "dsp/RealFft.h"

#include "dsp/RealFftAlgorithm.h"
#include "dsp/RealFftAvx.h"

#include <juce_core/juce_core.h>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif

namespace
{
#if defined(__SSE2__) || defined(_M_X64)
    // Two doubles in one SSE register; every operation is the same IEEE operation per lane as the mono form's,
    // so each lane reproduces RealFft exactly.
    struct Lanes
    {
        __m128d v;

        Lanes() noexcept = default;
        explicit Lanes (double x) noexcept : v (_mm_set1_pd (x)) {}
        Lanes (__m128d x) noexcept : v (x) {}
    };

    inline Lanes operator+ (Lanes a, Lanes b) noexcept { return _mm_add_pd (a.v, b.v); }
    inline Lanes operator- (Lanes a, Lanes b) noexcept { return _mm_sub_pd (a.v, b.v); }
    inline Lanes operator* (Lanes a, Lanes b) noexcept { return _mm_mul_pd (a.v, b.v); }
    inline Lanes operator* (Lanes a, double s) noexcept { return _mm_mul_pd (a.v, _mm_set1_pd (s)); }
#else
    struct Lanes
    {
        double l, r;

        Lanes() noexcept = default;
        explicit Lanes (double x) noexcept : l (x), r (x) {}
        Lanes (double a, double b) noexcept : l (a), r (b) {}
    };

    inline Lanes operator+ (Lanes a, Lanes b) noexcept { return { a.l + b.l, a.r + b.r }; }
    inline Lanes operator- (Lanes a, Lanes b) noexcept { return { a.l - b.l, a.r - b.r }; }
    inline Lanes operator* (Lanes a, Lanes b) noexcept { return { a.l * b.l, a.r * b.r }; }
    inline Lanes operator* (Lanes a, double s) noexcept { return { a.l * s, a.r * s }; }
#endif

    static_assert (sizeof (Lanes) == sizeof (StereoFrame), "a lane value must have the layout of a stereo frame");

#if defined(__SSE2__) || defined(_M_X64)
    /** Two butterflies of one channel: lane l at p + l x stride. */
    struct MonoPairLanes
    {
        static constexpr int width = 2;
        static constexpr int groupedTable = 0;
        using V = Lanes;

        static V broadcast (double x) noexcept { return Lanes (x); }

        static V load (const double* p, std::ptrdiff_t s) noexcept
        {
            if (s == 1)
                return _mm_loadu_pd (p);

            return _mm_loadh_pd (_mm_load_sd (p), p + s);
        }

        static void store (double* p, std::ptrdiff_t s, V v) noexcept
        {
            if (s == 1)
            {
                _mm_storeu_pd (p, v.v);
                return;
            }

            _mm_storel_pd (p, v.v);
            _mm_storeh_pd (p + s, v.v);
        }

        static void loadComplex (const double* p, std::ptrdiff_t s, V& re, V& im) noexcept
        {
            if (s == 0)
            {
                re = _mm_load1_pd (p);
                im = _mm_load1_pd (p + 1);
                return;
            }

            const __m128d a = _mm_loadu_pd (p), b = _mm_loadu_pd (p + s);
            re = _mm_unpacklo_pd (a, b);
            im = _mm_unpackhi_pd (a, b);
        }

        static void loadGrouped (const double* p, V& re, V& im) noexcept
        {
            re = _mm_loadu_pd (p);
            im = _mm_loadu_pd (p + 2);
        }

        static void loadPair (const double* p, std::ptrdiff_t s, V& a, V& b) noexcept
        {
            const __m128d x = _mm_loadu_pd (p), y = _mm_loadu_pd (p + s);
            a = _mm_unpacklo_pd (x, y);
            b = _mm_unpackhi_pd (x, y);
        }

        static void storePair (double* p, std::ptrdiff_t s, V a, V b) noexcept
        {
            _mm_storeu_pd (p, _mm_unpacklo_pd (a.v, b.v));
            _mm_storeu_pd (p + s, _mm_unpackhi_pd (a.v, b.v));
        }

        static void storeComplex (double* p, std::ptrdiff_t s, V re, V im) noexcept
        {
            _mm_storeu_pd (p, _mm_unpacklo_pd (re.v, im.v));
            _mm_storeu_pd (p + s, _mm_unpackhi_pd (re.v, im.v));
        }
    };
#else
    using MonoPairLanes = RealFftScalarLanes<double>;
#endif

    /** The baseline forms: for one channel, the portable algorithm in doubles and the two-butterfly one; for a
        stereo pair, lanes as stereo frames and as one SSE register. */
    template <typename Lane>
    struct Forms;

    template <>
    struct Forms<double>
    {
        using Portable = RealFftAlgorithm<double>;
        using Sse2 = RealFftAlgorithm<double, MonoPairLanes>;
        using Element = double;
    };

    template <>
    struct Forms<StereoFrame>
    {
        using Portable = RealFftAlgorithm<StereoFrame>;
        using Sse2 = RealFftAlgorithm<Lanes>;
        using Element = Lanes;
    };

    // The table of twiddles is made by the SSE2 form, whose element has the layout every form reads.
    template <typename Lane>
    using Algorithm = typename Forms<Lane>::Sse2;

    template <typename Lane>
    auto* elements (const Lane* p) noexcept { return reinterpret_cast<const typename Forms<Lane>::Element*> (p); }

    template <typename Lane>
    auto* elements (Lane* p) noexcept { return reinterpret_cast<typename Forms<Lane>::Element*> (p); }

    constexpr bool hasSse2 =
#if defined(__SSE2__) || defined(_M_X64)
        true;
#else
        false;
#endif
}

template <typename Lane>
void BasicRealFft<Lane>::setSize (int n)
{
    release();
    setup = create (n);
    size = n;
}

template <typename Lane>
void BasicRealFft<Lane>::release()
{
    destroy (setup);
    setup = nullptr;
    size = 0;
}

template <typename Lane>
RealFftSetup* BasicRealFft<Lane>::create (int n)
{
    auto* s = Algorithm<Lane>::createSetup (n);

    if constexpr (std::is_same_v<Lane, double>)
    {
        if (s == nullptr)
            return nullptr;

        // Register position l of a group holds butterfly order[l]: the SSE2 form loads pairs in order, the AVX
        // form with two 256-bit loads and one unpack (0, 2, 1, 3).
        static const int pairOrder[] = { 0, 1 }, quadOrder[] = { 0, 2, 1, 3 };
        const int widths[] = { 2, 4 };
        const int* orders[] = { pairOrder, quadOrder };

        for (int t = 0; t < 2; ++t)
        {
            auto* table = static_cast<double*> (allocateAligned64 ((std::size_t) n * sizeof (double)));

            if (table == nullptr)
            {
                destroy (s);
                return nullptr;
            }

            Forms<double>::Portable::groupTwiddles (n, s->factors, static_cast<const double*> (s->data), table, widths[t], orders[t]);
            s->grouped[t] = table;
        }
    }

    return s;
}

template <typename Lane>
void BasicRealFft<Lane>::destroy (RealFftSetup* s) noexcept
{
    Algorithm<Lane>::destroySetup (s);
}

template <typename Lane>
bool BasicRealFft<Lane>::runs (RealFftIsa isa) noexcept
{
    switch (isa)
    {
        case RealFftIsa::portable: return true;
        case RealFftIsa::sse2: return hasSse2;
        case RealFftIsa::avx: return realFftHasAvx;
    }

    return false;
}

template <typename Lane>
RealFftIsa BasicRealFft<Lane>::fastest() noexcept
{
    static const RealFftIsa isa = runs (RealFftIsa::avx) ? RealFftIsa::avx : RealFftIsa::sse2;
    return isa;
}

template <typename Lane>
void BasicRealFft<Lane>::transform (const Lane* in, Lane* out, Lane* work, int direction, bool ordered) const
{
    transformWith (fastest(), in, out, work, direction, ordered);
}

template <typename Lane>
void BasicRealFft<Lane>::transformWith (RealFftIsa isa, const Lane* in, Lane* out, Lane* work, int direction, bool ordered) const
{
    jassert (setup != nullptr && runs (isa));

    if (setup == nullptr)
        return;

    Lane* temporary = nullptr;

    if (work == nullptr)
        work = temporary = static_cast<Lane*> (allocateAligned64 ((std::size_t) setup->N * sizeof (Lane), AudioMemory::InChild::zeroed));

    const bool backward = direction != forward;

    if (isa == RealFftIsa::avx && realFftHasAvx)
        realFftTransformAvx (*setup, in, out, work, backward, ordered);
    else if (isa == RealFftIsa::portable)
        Forms<Lane>::Portable::transform (*setup, in, out, work, backward, ordered);
    else
        Forms<Lane>::Sse2::transform (*setup, elements (in), elements (out), elements (work), backward, ordered);

    freeAligned64 (temporary);
}

template <typename Lane>
void BasicRealFft<Lane>::reorder (const Lane* in, Lane* out, int direction) const noexcept
{
    jassert (setup != nullptr);

    if (setup != nullptr)
        Algorithm<Lane>::reorder (setup->N, elements (in), elements (out), direction != forward);
}

template <typename Lane>
void BasicRealFft<Lane>::convolveAccumulate (const Lane* a, const Lane* b, Lane* ab, Lane scale) const noexcept
{
    convolveAccumulateWith (fastest(), a, b, ab, scale);
}

template <typename Lane>
void BasicRealFft<Lane>::convolveAccumulateWith (RealFftIsa isa, const Lane* a, const Lane* b, Lane* ab, Lane scale) const noexcept
{
    jassert (setup != nullptr && runs (isa));

    if (setup == nullptr)
        return;

    if (isa == RealFftIsa::avx && realFftHasAvx)
        realFftConvolveAccumulateAvx (setup->N, a, b, ab, scale);
    else if (isa == RealFftIsa::portable)
        Forms<Lane>::Portable::convolveAccumulate (setup->N, a, b, ab, scale);
    else
        Forms<Lane>::Sse2::convolveAccumulate (setup->N, elements (a), elements (b), elements (ab), *elements (&scale));
}

template class BasicRealFft<double>;
template class BasicRealFft<StereoFrame>;

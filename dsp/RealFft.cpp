#include "dsp/RealFft.h"

#include "dsp/RealFftAlgorithm.h"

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

    /** The element the algorithm computes with for a lane type: doubles as they are, stereo frames as one
        SSE register. */
    template <typename Lane>
    struct AlgorithmElement
    {
        using Type = double;
    };

    template <>
    struct AlgorithmElement<StereoFrame>
    {
        using Type = Lanes;
    };

    template <typename Lane>
    using Algorithm = RealFftAlgorithm<typename AlgorithmElement<Lane>::Type>;

    template <typename Lane>
    auto* elements (const Lane* p) noexcept { return reinterpret_cast<const typename AlgorithmElement<Lane>::Type*> (p); }

    template <typename Lane>
    auto* elements (Lane* p) noexcept { return reinterpret_cast<typename AlgorithmElement<Lane>::Type*> (p); }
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
    return Algorithm<Lane>::createSetup (n);
}

template <typename Lane>
void BasicRealFft<Lane>::destroy (RealFftSetup* s) noexcept
{
    Algorithm<Lane>::destroySetup (s);
}

template <typename Lane>
void BasicRealFft<Lane>::transform (const Lane* in, Lane* out, Lane* work, int direction, bool ordered) const
{
    jassert (setup != nullptr);

    if (setup == nullptr)
        return;

    Lane* temporary = nullptr;

    if (work == nullptr)
        work = temporary = static_cast<Lane*> (allocateAligned64 ((std::size_t) setup->N * sizeof (Lane)));

    Algorithm<Lane>::transform (*setup, elements (in), elements (out), elements (work), direction != forward, ordered);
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
    jassert (setup != nullptr);

    if (setup != nullptr)
        Algorithm<Lane>::convolveAccumulate (setup->N, elements (a), elements (b), elements (ab), *elements (&scale));
}

template class BasicRealFft<double>;
template class BasicRealFft<StereoFrame>;

/*
 * Runs two real FFTs at once by giving the shared algorithm a value type of two doubles, held in
 * an SSE register where SSE2 is available. setSize must come before transform and
 * convolveAccumulate, which do nothing without a setup. The object owns its setup and gives it up
 * in release, which both the destructor and setSize call.
 */
#include "dsp/StereoRealFft.h"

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

    using StereoAlgorithm = RealFftAlgorithm<Lanes>;

    // Dereferencing a __m128d assumes 16-byte alignment, so the frames behind these pointers must
    // start on such a boundary.
    inline const Lanes* lanes (const StereoFrame* p) noexcept { return reinterpret_cast<const Lanes*> (p); }
    inline Lanes* lanes (StereoFrame* p) noexcept { return reinterpret_cast<Lanes*> (p); }
}

StereoRealFft::~StereoRealFft()
{
    release();
}

void StereoRealFft::setSize (int n)
{
    // The old setup goes first, so the size can be changed repeatedly without leaking.
    release();
    setup = create (n);
    size = n;
}

void StereoRealFft::release()
{
    destroy (setup);
    // Cleared so that a later transform returns early instead of using a destroyed setup.
    setup = nullptr;
    size = 0;
}

RealFftSetup* StereoRealFft::create (int n)
{
    return StereoAlgorithm::createSetup (n);
}

void StereoRealFft::destroy (RealFftSetup* s) noexcept
{
    StereoAlgorithm::destroySetup (s);
}

void StereoRealFft::transform (const StereoFrame* in, StereoFrame* out, StereoFrame* work, int direction) const
{
    jassert (setup != nullptr);

    if (setup == nullptr)
        return;

    // Stays null when the caller supplies work, so the caller's buffer is never freed at the end.
    StereoFrame* temporary = nullptr;

    // Without a work buffer each call allocates N frames of 16 bytes, 16384 bytes for N = 1024;
    // time-critical callers pass their own.
    if (work == nullptr)
        work = temporary = static_cast<StereoFrame*> (allocateAligned64 ((std::size_t) setup->N * sizeof (StereoFrame)));

    StereoAlgorithm::transform (*setup, lanes (in), lanes (out), lanes (work), direction != forward, false);
    freeAligned64 (temporary);
}

void StereoRealFft::convolveAccumulate (const StereoFrame* a, const StereoFrame* b, StereoFrame* ab, StereoFrame scale) const noexcept
{
    jassert (setup != nullptr);

    // The scale goes in as a lane pair, so each channel can have its own factor.
    if (setup != nullptr)
        StereoAlgorithm::convolveAccumulate (setup->N, lanes (a), lanes (b), lanes (ab), *lanes (&scale));
}

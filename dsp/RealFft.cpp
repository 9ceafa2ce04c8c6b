#include "dsp/RealFft.h"

#include "dsp/RealFftAlgorithm.h"

#include <juce_core/juce_core.h>

using MonoAlgorithm = RealFftAlgorithm<double>;

RealFft::~RealFft()
{
    release();
}

void RealFft::setSize (int n)
{
    release();
    setup = create (n);
    size = n;
}

void RealFft::release()
{
    destroy (setup);
    setup = nullptr;
    size = 0;
}

RealFftSetup* RealFft::create (int n)
{
    return MonoAlgorithm::createSetup (n);
}

void RealFft::destroy (RealFftSetup* s) noexcept
{
    MonoAlgorithm::destroySetup (s);
}

void RealFft::transform (const double* in, double* out, double* work, int direction, bool ordered) const
{
    jassert (setup != nullptr);

    if (setup == nullptr)
        return;

    double* temporary = nullptr;

    if (work == nullptr)
        work = temporary = static_cast<double*> (allocateAligned64 ((std::size_t) setup->N * sizeof (double)));

    MonoAlgorithm::transform (*setup, in, out, work, direction != forward, ordered);
    freeAligned64 (temporary);
}

void RealFft::reorder (const double* in, double* out, int direction) const noexcept
{
    jassert (setup != nullptr);

    if (setup != nullptr)
        MonoAlgorithm::reorder (setup->N, in, out, direction != forward);
}

void RealFft::convolveAccumulate (const double* a, const double* b, double* ab, double scale) const noexcept
{
    jassert (setup != nullptr);

    if (setup != nullptr)
        MonoAlgorithm::convolveAccumulate (setup->N, a, b, ab, scale);
}

/*
 * Chains second-order sections in series: audio passes through them one after another, and the
 * response is the product of theirs. The member count, not the vector's size, decides which
 * sections are active, because the vector grows but does not shrink. Retuning copies coefficients
 * only, so the states of running sections carry on.
 */
#include "dsp/BiquadCascade.h"

#include "dsp/AnalogCascade.h"
#include "dsp/AnalogPrototypes.h"

#include <juce_core/juce_core.h>

#include <algorithm>

template <typename Lane>
void BasicBiquadCascade<Lane>::processBlock (const Lane* in, Lane* out, int n) noexcept
{
    if (count <= 0)
    {
        if (in != out)
            std::copy (in, in + n, out);
        return;
    }

    // Only the first section reads in; the others work in place on out. Running a whole block per
    // section equals running sample by sample, since a section's state depends on its own input
    // alone.
    sections[0].processBlock (in, out, n);

    for (int i = 1; i < count; ++i)
        sections[(size_t) i].processBlock (out, out, n);
}

template <typename Lane>
void BasicBiquadCascade<Lane>::setSectionCount (int n)
{
    n = std::max (0, n);

    if (n == count)
        return;

    // Lowering the count keeps the storage, so going from 4 to 2 to 3 allocates nothing more;
    // section 2 then restarts as a cleared identity.
    if ((size_t) n > sections.size())
        sections.resize ((size_t) n);

    // Sections beyond the old count may hold stale data from an earlier, larger count.
    for (auto i = (size_t) std::max (0, count); i < (size_t) n; ++i)
        sections[i].initIdentity();

    count = n;
}

template <typename Lane>
void BasicBiquadCascade<Lane>::copyCoefficients (const BasicBiquadCascade& other)
{
    // Must come first, so that every index copied below exists here.
    setSectionCount (other.count);

    for (int i = 0; i < count; ++i)
        sections[(size_t) i].copyCoefficients (other.sections[(size_t) i]);
}

template <typename Lane>
void BasicBiquadCascade<Lane>::reset() noexcept
{
    for (auto& s : sections)
        s.reset();
}

template <typename Lane>
void BasicBiquadCascade<Lane>::setFromAnalog (const AnalogCascade& analog, double fc) noexcept
{
    // The assertion acts in debug builds only; the minimum keeps the loop in bounds otherwise, and
    // sections past n keep their old coefficients.
    jassert (analog.size() >= count);
    const auto n = std::min (count, analog.size());

    for (int i = 0; i < n; ++i)
        sections[(size_t) i].copyCoefficients (analog[i].bilinear (fc));
}

template <typename Lane>
BasicBiquadCascade<Lane> BasicBiquadCascade<Lane>::fromAnalog (const AnalogCascade& analog, double fc)
{
    BasicBiquadCascade result;
    result.setSectionCount (analog.size());

    for (int i = 0; i < result.count; ++i)
        result.sections[(size_t) i].copyCoefficients (analog[i].bilinear (fc));

    return result;
}

template <typename Lane>
BasicBiquadCascade<Lane> BasicBiquadCascade<Lane>::makeInverse() const
{
    BasicBiquadCascade inverse;
    inverse.setSectionCount (count);

    for (int i = 0; i < count; ++i)
    {
        const auto& s = sections[(size_t) i];
        auto& t = inverse.sections[(size_t) i];
        const auto a1 = -s.A1;
        const auto a2 = -s.A2;
        // 1/H swaps numerator and denominator, and dividing by b0 brings the new leading
        // denominator term back to 1. With b0 = 2, b1 = 1 and A1 = 0.5, the result is b0 = 0.5, b1
        // = -0.25 and A1 = -0.5. b0 must not be 0.
        t.b0 = 1.0 / s.b0;
        t.b1 = a1 / s.b0;
        t.b2 = a2 / s.b0;
        t.a0 = 1.0;
        t.A1 = -s.b1 / s.b0;
        t.A2 = -s.b2 / s.b0;
    }

    return inverse;
}

template <typename Lane>
void BasicBiquadCascade<Lane>::designChebyshev1LowPass (double fc, double rippleDb)
{
    AnalogCascade prototype;
    // The prototype is requested with this cascade's own count, to match what setFromAnalog
    // expects.
    designChebyshev1Cascade (prototype, count, rippleDb);
    setFromAnalog (prototype, fc);
}

template <typename Lane>
std::complex<double> BasicBiquadCascade<Lane>::responseAt (double f) const noexcept
{
    // Starting from 1 makes an empty cascade report unity, in line with its pass-through.
    std::complex<double> h { 1.0, 0.0 };

    for (int i = 0; i < count; ++i)
        h *= sections[(size_t) i].responseAt (f);

    return h;
}

template <typename Lane>
void BasicBiquadCascade<Lane>::responseAtPoints (const std::vector<std::complex<double>>& zPoints,
                                                 std::vector<std::complex<double>>& out) const
{
    // assign also overwrites old contents, which would otherwise be multiplied into the product.
    out.assign (zPoints.size(), { 1.0, 0.0 });
    // Shared by all sections, so its storage is allocated once per call.
    std::vector<std::complex<double>> sectionResponse;

    for (int i = 0; i < count; ++i)
    {
        sections[(size_t) i].responseAtPoints (zPoints, sectionResponse);

        for (size_t p = 0; p < out.size(); ++p)
            out[p] *= sectionResponse[p];
    }
}

template class BasicBiquadCascade<double>;
template class BasicBiquadCascade<StereoFrame>;

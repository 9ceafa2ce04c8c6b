/*
 * Chains second-order sections, each filtering the output of the one before. The count decides how
 * many sections take part, while the vector may hold more, kept from an earlier larger count.
 * Designs come from an analog cascade, another cascade or the inverse of this one.
 */
#include "dsp/StereoBiquadCascade.h"

#include "dsp/AnalogCascade.h"

#include <algorithm>

void StereoBiquadCascade::processBlock (const StereoFrame* in, StereoFrame* out, int n) noexcept
{
    if (count <= 0)
    {
        if (in != out)
            std::copy (in, in + n, out);
        return;
    }

    sections[0].processBlock (in, out, n);

    // Later sections work in place on out, so no scratch buffer is needed.
    for (int i = 1; i < count; ++i)
        sections[(size_t) i].processBlock (out, out, n);
}

void StereoBiquadCascade::setSectionCount (int n)
{
    n = std::max (0, n);

    if (n == count)
        return;

    // Storage only grows, so returning to a smaller or earlier count does not allocate.
    if ((size_t) n > sections.size())
        sections.resize ((size_t) n);

    // Sections that join become pass-through with zero state, which also wipes what a reused one
    // held.
    for (auto i = (size_t) count; i < (size_t) n; ++i)
        sections[i].initIdentity();

    count = n;
}

void StereoBiquadCascade::copyCoefficients (const StereoBiquadCascade& other)
{
    setSectionCount (other.count);

    for (int i = 0; i < count; ++i)
        sections[(size_t) i].copyCoefficients (other.sections[(size_t) i]);
}

void StereoBiquadCascade::reset() noexcept
{
    // Covers the stored sections beyond count too.
    for (auto& s : sections)
        s.reset (false);
}

StereoBiquadCascade StereoBiquadCascade::makeInverse() const
{
    StereoBiquadCascade inverse;
    inverse.setSectionCount (count);

    for (int i = 0; i < count; ++i)
    {
        const auto& s = sections[(size_t) i];
        auto& t = inverse.sections[(size_t) i];
        const auto a1 = -s.A1;
        const auto a2 = -s.A2;
        // Swaps numerator and denominator, then divides by b0 to bring the new leading term to 1,
        // so b0 must not be 0. For example b0 = 2, b1 = 1, A1 = 0.5 becomes b0 = 0.5, b1 = -0.25,
        // A1 = -0.5.
        t.b0 = 1.0 / s.b0;
        t.b1 = a1 / s.b0;
        t.b2 = a2 / s.b0;
        t.a0 = 1.0;
        t.A1 = -s.b1 / s.b0;
        t.A2 = -s.b2 / s.b0;
    }

    return inverse;
}

StereoBiquadCascade StereoBiquadCascade::fromAnalog (const AnalogCascade& analog, double fc)
{
    StereoBiquadCascade result;
    result.setSectionCount (analog.size());

    for (int i = 0; i < result.count; ++i)
        result.sections[(size_t) i].copyCoefficients (analog[i].bilinear (fc));

    return result;
}

std::complex<double> StereoBiquadCascade::responseAt (double f) const noexcept
{
    std::complex<double> h { 1.0, 0.0 };

    for (int i = 0; i < count; ++i)
        h *= sections[(size_t) i].responseAt (f);

    return h;
}

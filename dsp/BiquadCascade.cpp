#include "dsp/BiquadCascade.h"

#include "dsp/AnalogCascade.h"
#include "dsp/AnalogPrototypes.h"

#include <juce_core/juce_core.h>

#include <algorithm>

BiquadCascade::BiquadCascade() : sections (1)
{
}

void BiquadCascade::processBlock (const double* in, double* out, int n) noexcept
{
    if (count <= 0)
    {
        if (in != out)
            std::copy (in, in + n, out);
        return;
    }

    sections[0].processBlock (in, out, n);

    for (int i = 1; i < count; ++i)
        sections[(size_t) i].processBlock (out, out, n);
}

void BiquadCascade::setSectionCount (int n)
{
    n = std::max (0, n);

    if (n == count)
        return;

    if ((size_t) n > sections.size())
        sections.resize ((size_t) n);

    // Sections beyond the old count may hold stale data from an earlier, larger count.
    for (auto i = (size_t) std::max (0, count); i < (size_t) n; ++i)
        sections[i] = Biquad {};

    count = n;
}

void BiquadCascade::copyCoefficients (const BiquadCascade& other)
{
    setSectionCount (other.count);

    for (int i = 0; i < count; ++i)
        sections[(size_t) i].copyCoefficients (other.sections[(size_t) i]);
}

void BiquadCascade::reset() noexcept
{
    for (auto& s : sections)
        s.reset();
}

void BiquadCascade::setFromAnalog (const AnalogCascade& analog, double fc) noexcept
{
    jassert (analog.size() >= count);
    const auto n = std::min (count, analog.size());

    for (int i = 0; i < n; ++i)
        sections[(size_t) i].copyCoefficients (analog[i].bilinear (fc));
}

void BiquadCascade::designChebyshev1LowPass (double fc, double rippleDb)
{
    AnalogCascade prototype;
    designChebyshev1Cascade (prototype, count, rippleDb);
    setFromAnalog (prototype, fc);
}

std::complex<double> BiquadCascade::responseAt (double f) const noexcept
{
    std::complex<double> h { 1.0, 0.0 };

    for (int i = 0; i < count; ++i)
        h *= sections[(size_t) i].responseAt (f);

    return h;
}

void BiquadCascade::responseAtPoints (const std::vector<std::complex<double>>& zPoints,
                                      std::vector<std::complex<double>>& out) const
{
    out.assign (zPoints.size(), { 1.0, 0.0 });
    std::vector<std::complex<double>> sectionResponse;

    for (int i = 0; i < count; ++i)
    {
        sections[(size_t) i].responseAtPoints (zPoints, sectionResponse);

        for (size_t p = 0; p < out.size(); ++p)
            out[p] *= sectionResponse[p];
    }
}

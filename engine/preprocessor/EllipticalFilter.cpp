/*
 * Makes a linear-phase high-pass from two stages in series: recursive sections set the magnitude,
 * and an FFT-convolved kernel cancels their phase. design rewrites the sections, and
 * buildPhaseKernel reads them, so it must follow each design or the kernel corrects the phase of
 * the previous one. For the same reason takeDesign and copyDesign bring over both parts together.
 * prepare comes first, since the bin grid and the buffers depend on the rate.
 */
#include "engine/preprocessor/EllipticalFilter.h"

#include "dsp/AnalogPrototypes.h"

#include "dsp/AnalogSection.h"

#include <cmath>

namespace
{
    constexpr double pi = 3.141592653589793;

    // -arg of the cascade's response at f, the product over the sections starting from 1 + 0j.
    double negatedPhaseAt (const BiquadCascade& cascade, double f) noexcept
    {
        const auto h = cascade.responseAt (f);
        return -std::atan2 (h.imag(), h.real());
    }
}

EllipticalFilter::EllipticalFilter()
{
    chebyshevPrototype = designChebyshev2HighPassPrototype (2, 60.0);
    // Growing to the largest count once reserves the storage for the counts of 1 and 2 that design
    // sets later.
    cascade.setSectionCount (maxSections);
    cascade.setSectionCount (1);
}

int EllipticalFilter::kernelLengthFor (double sampleRate)
{
    // Must give the same N as designer.prepare with kernelSeconds: at 44.1 kHz, 0.05 s is 2205
    // samples, which nextFftSize raises to 2304.
    return (int) nextFftSize ((std::uint32_t) std::floor (sampleRate * 0.05 + 0.5));
}

void EllipticalFilter::prepare (double sampleRate)
{
    if (sampleRate == rate)
        return;

    rate = sampleRate;
    designer.prepare (sampleRate, kernelSeconds);
    N = designer.getLength();
    const int bins = designer.getBinCount();

    response.assign ((size_t) bins, {});
    phase.assign ((size_t) bins, 0.0);

    convolver.setBlockSize ((std::uint32_t) N, true);
}

void EllipticalFilter::design (double f, int slopeIndex) noexcept
{
    AnalogSection hzCopy;

    switch (slopeIndex)
    {
        case 0:
            cascade.setSectionCount (2);
            AnalogSection::make (0.0, 1.0, 0.0, 0.0, 1.0, 1.0).toBiquad (f, rate, cascade[0], hzCopy);
            // Gain 10 at 0 Hz and 1 at high frequencies, with poles at 0.01 and 0.1 of the corner
            // and zeros near 0.034 and 0.29. Alternating with the first section's pole, they bend
            // its 6 dB/Oct into steps averaging about 3 dB/Oct.
            AnalogSection::make (1000.0, 324.61538461538464, 10.0, 1000.0, 110.0, 1.0).toBiquad (f, rate, cascade[1], hzCopy);
            break;

        case 1:
            cascade.setSectionCount (1);
            AnalogSection::make (0.0, 1.0, 0.0, 0.0, 1.0, 1.0).toBiquad (f, rate, cascade[0], hzCopy);
            break;

        case 2:
            cascade.setSectionCount (1);
            AnalogSection::make (1.0, 0.0, 0.0, 1.0, 1.414213562373095, 1.0).toBiquad (f, rate, cascade[0], hzCopy);
            break;

        case 3:
            cascade.setSectionCount (2);
            AnalogSection::make (0.0, 1.0, 0.0, 0.0, 1.0, 1.0).toBiquad (f, rate, cascade[0], hzCopy);
            AnalogSection::make (1.0, 0.0, 0.0, 1.0, 1.0, 1.0).toBiquad (f, rate, cascade[1], hzCopy);
            break;

        case 4:
            cascade.setSectionCount (chebyshevPrototype.size());
            for (int i = 0; i < chebyshevPrototype.size(); ++i)
                chebyshevPrototype[i].toBiquad (f, rate, cascade[i], hzCopy);
            break;

        default:
            break;
    }
}

void EllipticalFilter::buildPhaseKernel() noexcept
{
    if (N < 2)
        return;

    const int half = N / 2;

    // The cascade's response on the bin grid, section by section into the preallocated list (the
    // cascade's own list form would allocate a temporary per section).
    std::fill (response.begin(), response.end(), std::complex<double> (1.0, 0.0));
    for (int s = 0; s < cascade.getSectionCount(); ++s)
    {
        const auto& b = cascade[s];
        for (size_t k = 0; k < response.size(); ++k)
            response[k] *= Biquad::responseAtPoint (designer.getGrid().zPoints[k], b.b0, b.b1, b.b2, b.A1, b.A2);
    }

    std::fill (phase.begin(), phase.end(), 0.0);

    const double twoPiRate = 2.0 * pi * rate;
    // The group delay, in samples, at which exact correction ends: 144 when N is 2304.
    const double tooLong = (double) (N / 16);
    double b = 0.0;
    int i = half - 1;
    double tau = 0.0;

    if (i >= 0)
    {
        // Walks down from the bin below N/2 and stops where the delay reaches the limit, or at bin
        // 5 at the latest. The stopping bin keeps its exact phase; only the bins below it are
        // replaced.
        for (;; --i)
        {
            phase[(size_t) i] = -std::atan2 (response[(size_t) i].imag(), response[(size_t) i].real());

            const double w = designer.getGrid().omegas[(size_t) i];
            // Central difference over 2e-9 rad/s, so tau is in seconds and rate * tau in samples.
            double step = negatedPhaseAt (cascade, (w + 1e-9) / twoPiRate) - negatedPhaseAt (cascade, (w - 1e-9) / twoPiRate);
            // A wrap of the principal value between the two points is not group delay.
            step = std::remainder (step, 2.0 * pi);
            tau = step / 2e-9;

            if (rate * tau >= tooLong || i < 6)
                break;
        }

        // Below the stopping bin: a quadratic with the phase and group delay of that bin and a multiple
        // of pi at 0 Hz, so the correction stays smooth where the exact one would not fit in the kernel.
        const double w = designer.getGrid().omegas[(size_t) i];
        // The curve m w^2 + o w + l equals g with slope tau at the stopping bin and l at 0 Hz. The
        // tangent there reaches 0 Hz at g - d; taking the nearest multiple of pi as l keeps the
        // bend m small.
        const double g = negatedPhaseAt (cascade, w / twoPiRate);
        const double d = tau * w;
        b = std::floor ((g - d) / pi + 0.5);
        const double l = b * pi;
        const double m = (d - (g - l)) / (w * w);
        const double o = (2.0 * (g - l) - d) / w;

        for (int k = 0; k < i; ++k)
        {
            const double wk = designer.getGrid().omegas[(size_t) k];
            phase[(size_t) k] = m * wk * wk + o * wk + l;
        }
    }

    double* s = designer.getSpectrum();
    // Bin 0 must be real, and cos (b pi) is -1 for odd b and 1 for even b: b = -3 gives fmod (3,
    // 2) = 1, hence -1.
    s[0] = std::fmod (std::abs (b), 2.0) == 1.0 ? -1.0 : 1.0;
    s[1] = 1.0;
    for (int k = 1; k < half; ++k)
    {
        s[2 * k] = std::cos (phase[(size_t) k]);
        s[2 * k + 1] = std::sin (phase[(size_t) k]);
    }

    convolver.setKernel (designer.makeKernel(), (std::uint32_t) N, 1.0);
}

void EllipticalFilter::takeDesign (EllipticalFilter& designed) noexcept
{
    // Equal rates mean equal N, so the kernels match in length; otherwise sections and kernel both
    // stay as they were.
    if (designed.rate != rate)
        return;

    cascade.copyCoefficients (designed.cascade); // within the capacity reserved at construction
    convolver.swapKernel (designed.convolver);
}

void EllipticalFilter::copyDesign (const EllipticalFilter& designed) noexcept
{
    if (designed.rate != rate)
        return;

    cascade.copyCoefficients (designed.cascade);
    convolver.copyKernel (designed.convolver);
}

void EllipticalFilter::process (MonoBlock& block) noexcept
{
    for (int i = 0; i < cascade.getSectionCount(); ++i)
        cascade[i].processBlock (block.samples, block.samples, block.count);

    convolver.processBlock (block);
}

void EllipticalFilter::reset() noexcept
{
    cascade.reset();
    convolver.clear();
}

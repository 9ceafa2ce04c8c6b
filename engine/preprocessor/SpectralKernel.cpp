/*
 * Turns a half spectrum filled in by the caller into a centred, windowed FIR kernel, using buffers
 * sized once in prepare.
 */
#include "engine/preprocessor/SpectralKernel.h"

#include "dsp/FftConvolver.h"

#include <cmath>
#include <vector>

void SpectralKernel::prepare (double sampleRate, double seconds)
{
    N = (int) nextFftSize ((std::uint32_t) std::floor (sampleRate * seconds + 0.5));
    fft.setSize (N);
    spectrum.allocate ((std::uint64_t) N);
    impulse.allocate ((std::uint64_t) N);
    work.allocate ((std::uint64_t) N);
    kernel.allocate ((std::uint64_t) N);

    const int bins = getBinCount();
    std::vector<double> frequencies ((size_t) bins);
    for (int k = 0; k < bins; ++k)
        frequencies[(size_t) k] = (double) k / (double) N * sampleRate;
    grid.set (frequencies.data(), bins, sampleRate);
}

const double* SpectralKernel::makeKernel() noexcept
{
    constexpr double pi = 3.141592653589793;
    const int half = N / 2;

    fft.transform (spectrum.data(), impulse.data(), work.data(), RealFft::backward, true);

    double* taps = kernel.data();
    const double* x = impulse.data();
    // Rotates by half the length: for N = 2304, x[0] lands on tap 1152 and x[1152] on tap 0.
    // Dividing by N scales the inverse transform.
    for (int j = 0; j < N; ++j)
        taps[(j + half) % N] = x[j] / (double) N;

    // The Hann weight is 0 at tap 0 and 1 at tap N/2, so the centre keeps its value.
    for (int k = 0; k < N; ++k)
        taps[k] *= (1.0 - std::cos (2.0 * pi * k / N)) * 0.5;

    return taps;
}

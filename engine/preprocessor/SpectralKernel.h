#pragma once

#include "dsp/AlignedDoubleBuffer.h"
#include "dsp/FrequencyGrid.h"
#include "dsp/RealFft.h"

/** The FFT workspace in which the linear-phase preprocessor filters design their kernels: N taps from a
    half spectrum of N/2 + 1 bins, turned into a kernel centred at N/2 and Hann-windowed.

    prepare allocates (prepare time only); fill the spectrum and call makeKernel from the filters' setters
    (no allocation). */
class SpectralKernel
{
public:
    /** Sizes everything for N = nextFftSize (round (seconds x rate)) taps and sets the bin frequencies. */
    void prepare (double sampleRate, double seconds);

    int getLength() const noexcept { return N; }
    int getBinCount() const noexcept { return N / 2 + 1; }
    const FrequencyGrid& getGrid() const noexcept { return grid; }

    /** The half spectrum to fill before makeKernel, in the real FFT's canonical order (bin 0 in slot 0,
        bin N/2's real part in slot 1, then re/im pairs). */
    double* getSpectrum() noexcept { return spectrum.data(); }
    const double* getSpectrum() const noexcept { return spectrum.data(); }

    /** Inverse-transforms the spectrum into N taps centred at N/2 and Hann-windowed; returns them. */
    const double* makeKernel() noexcept;
    const double* getKernel() const noexcept { return kernel.data(); }

private:
    int N = 0;
    FrequencyGrid grid;
    RealFft fft;
    AlignedDoubleBuffer spectrum, impulse, work, kernel;
};

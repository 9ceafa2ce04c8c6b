#pragma once

#include "dsp/AlignedDoubleBuffer.h"
#include "dsp/AnalogCascade.h"
#include "dsp/BiquadCascade.h"
#include "dsp/FftConvolver.h"
#include "dsp/FrequencyGrid.h"
#include "dsp/MonoBlock.h"
#include "dsp/RealFft.h"
#include "engine/preprocessor/SpectralKernel.h"

#include <complex>
#include <vector>

/** High-pass on the side signal (narrows the low-frequency stereo image), made linear-phase by an FFT
    phase-correction kernel: sections plus kernel have the constant delay N + N/2 (getLatencySamples), with
    N = nextFftSize (round (0.05 rate)), 2304 at 44.1 kHz. Where the sections' group delay is too long for
    the kernel (lowest bins) the correction follows a smooth quadratic instead.

    Life cycle: prepare (rate) sizes everything for the rate (allocates; nothing when the rate is
    unchanged, so a kernel survives); design then buildPhaseKernel from the parameter setters, which do not
    allocate; reset clears signal state (designs and kernel kept); process per block on the audio thread.
    Until the first buildPhaseKernel after a prepare that changed the rate the kernel is a pure delay.
*/
class EllipticalFilter
{
public:
    static constexpr int numSlopes = 5;
    static constexpr int maxSections = 2;

    EllipticalFilter();

    /** Kernel and block length N_E for a base rate (Hz). */
    static int kernelLengthFor (double sampleRate);

    void prepare (double sampleRate);

    /** f = corner / rate, slopeIndex 0 "3 dB/Oct" .. 4 "24 dB/Oct"; other indexes change nothing. */
    void design (double f, int slopeIndex) noexcept;

    /** Computes the phase-correction kernel of the current sections and hands it to the convolver. */
    void buildPhaseKernel() noexcept;

    void process (MonoBlock& block) noexcept;

    void reset() noexcept;

    /** Takes the sections and the kernel of a filter prepared at the same rate that designed them (the
        section states here are kept); the kernels are exchanged, so `designed` keeps this filter's old
        one. For designs made on another thread. No allocation. */
    void takeDesign (EllipticalFilter& designed) noexcept;

    /** Copies the sections and the kernel of a filter prepared at the same rate. No allocation. */
    void copyDesign (const EllipticalFilter& designed) noexcept;

    int getKernelLength() const noexcept { return N; }

    /** N + N/2 samples. */
    int getLatencySamples() const noexcept { return N + N / 2; }

    double getRate() const noexcept { return rate; }

    const BiquadCascade& getCascade() const noexcept { return cascade; }

    /** The kernel spectrum (canonical order, before the window) of the last buildPhaseKernel on this
        filter (not of a design taken from another one): for tests. */
    const double* getKernelSpectrum() const noexcept { return designer.getSpectrum(); }

    /** The taps handed to the convolver by the last buildPhaseKernel (N of them). */
    const double* getKernel() const noexcept { return designer.getKernel(); }

private:
    BiquadCascade cascade;
    AnalogCascade chebyshevPrototype; // 2 sections, 60 dB
    double rate = 0.0;
    int N = 0;
    SpectralKernel designer;
    FftConvolver convolver;
    double kernelSeconds = 0.05;

    std::vector<std::complex<double>> response;
    std::vector<double> phase;
};

#pragma once

#include "dsp/AlignedDoubleBuffer.h"
#include "dsp/AnalogCascade.h"
#include "dsp/FrequencyGrid.h"
#include "dsp/OnePole.h"
#include "dsp/RealFft.h"
#include "dsp/StereoBiquad.h"
#include "dsp/StereoBlock.h"
#include "dsp/StereoDelayLine.h"
#include "dsp/StereoFftConvolver.h"
#include "engine/preprocessor/SpectralKernel.h"

#include <array>
#include <complex>
#include <vector>

/** Linear-phase low-pass on left and right with the magnitude of a Butterworth low-pass of order 1, 2, 3,
    4, 8 or 12 (6 to 72 dB/Oct); latency N + N/2 with N = nextFftSize (round (0.002 rate)), 144 samples at
    44.1 kHz.

    In the dynamic form the filter is bypassed while the cutting velocity is low: the programme's velocity
    (RIAA recording curve, calibrated to m/s, mid and side gains of the lathe) is measured on the dry signal
    and crossfades from dry (below 25 cm/s peak) to filtered (above 35 cm/s peak). The static form keeps
    the dry delay current, so switching to the dynamic form does not jump.

    Life cycle as EllipticalFilter: prepare (rate) allocates; setCutoff, design and buildPhaseKernel from
    the parameter setters without allocating; reset; process per block on the audio thread.
*/
class VelocityLowPass
{
public:
    static constexpr int numSlopes = 6;
    static constexpr int maxSections = 6;

    VelocityLowPass();

    /** Kernel and block length N_V for a base rate (Hz). */
    static int kernelLengthFor (double sampleRate);

    void prepare (double sampleRate);

    /** f = corner / rate; slopeIndex 0 "6 dB/Oct" .. 5 "72 dB/Oct". */
    void setCutoff (double f, int slopeIndex) noexcept { cutoff = f; slope = slopeIndex; }

    void setDynamic (bool shouldBeDynamic) noexcept { dynamic = shouldBeDynamic; }
    bool isDynamic() const noexcept { return dynamic; }

    /** Excursion scale s (metres per full scale at 1 kHz; 0 = uncalibrated, measures no velocity), mid gain g
        and side gain g x w of the lathe. */
    void setCalibration (double s, double g, double gw) noexcept;

    /** Replaces the analog sections from cutoff and slope; other slopes change nothing. No allocation. */
    void design() noexcept;

    /** Computes the linear-phase kernel from the analog magnitude at the bin frequencies. No allocation. */
    void buildPhaseKernel() noexcept;

    void process (StereoBlock& block) noexcept;

    void reset() noexcept;

    /** Exchanges kernels with a low-pass prepared at the same rate that built one (for kernels built on
        another thread). The sections and the cutoff here stay as they were; only the kernel acts. */
    void takeKernel (VelocityLowPass& designed) noexcept;

    int getKernelLength() const noexcept { return N; }
    int getLatencySamples() const noexcept { return N + N / 2; }

    /** Dry weight for the editor's meter: 1 while the filter is out, drops at once when it comes in and
        returns with a 1.5 s one-pole. */
    double getDisplayValue() const noexcept { return displayValue; }

    /** Dry weight for a measured velocity in m/s (RMS): 1 up to 25 cm/s peak, 0 from 35 cm/s, smooth between. */
    static double dryWeightFor (double velocity) noexcept;

    const AnalogCascade& getSections() const noexcept { return sections; }
    const double* getKernelSpectrum() const noexcept { return designer.getSpectrum(); }
    const double* getKernel() const noexcept { return designer.getKernel(); }

private:
    void processDynamic (StereoBlock& block) noexcept;

    AnalogCascade sections;
    std::array<AnalogCascade, 4> butterworthPrototypes; // 1, 2, 4 and 6 sections
    double rate = 0.0;
    int N = 0;
    SpectralKernel designer;
    StereoFftConvolver convolver;
    double kernelSeconds = 0.002;
    double cutoff = 1.0;
    int slope = 0;
    bool dynamic = false;
    double excursionScale = 0.0;
    double midGain = 1.0, sideGain = 1.0;
    StereoBiquad riaa;
    StereoBiquad detector;
    StereoDelayLine dryDelay;
    OnePole::Coefficients displayCoefficients;
    double previousWeight = 0.0;
    double displayValue = 0.0;

    std::vector<std::complex<double>> response;
};

#pragma once

#include "dsp/RealFftSetup.h"
#include "dsp/StereoFrame.h"

/** The AVX forms of the real FFT (RealFft.h): four butterflies of one channel, or two of a stereo pair, per
    instruction, each with the same operations as the baseline form, so the same bits (FMA stays off). Call
    only where realFftHasAvx is true; BasicRealFft chooses. Arguments as RealFftAlgorithm's transform and
    convolveAccumulate. */
void realFftTransformAvx (const RealFftSetup& setup, const double* in, double* out, double* work, bool backward, bool ordered) noexcept;
void realFftTransformAvx (const RealFftSetup& setup, const StereoFrame* in, StereoFrame* out, StereoFrame* work, bool backward,
                          bool ordered) noexcept;
void realFftConvolveAccumulateAvx (int n, const double* a, const double* b, double* ab, double scale) noexcept;
void realFftConvolveAccumulateAvx (int n, const StereoFrame* a, const StereoFrame* b, StereoFrame* ab, StereoFrame scale) noexcept;

/** Whether this processor runs the AVX forms (checked once at start-up). */
extern const bool realFftHasAvx;

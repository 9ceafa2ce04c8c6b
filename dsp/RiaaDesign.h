#pragma once

#include "dsp/StereoBiquad.h"

#include <cstdint>

/** RIAA-family curves as one second-order section, normalised to 0 dB at 1 kHz.

    T1 = 3180 us, T2 = 318 us, T3 = 75 us, T0 = 1 / (2 pi 3 Hz), Tn = 1 / (2 pi 0.49 rate):
      0  recording   (1 + sT1)(1 + sT3) / ((1 + sT2)(1 + sTn))
      1  playback    (1 + sT2) / ((1 + sT1)(1 + sT3))
      2  recording   (1 + sT1)(1 + sT3) / ((1 + sT0)(1 + sT2))
      3  playback    (1 + sT0)(1 + sT2) / ((1 + sT1)(1 + sT3))
      4..7           curves 0..3 with toleranced T1, T2, T3
      8              (1 + sT0) / (1 + sTn)
      other          1
    The bilinear transform is prewarped at the 75 us corner (2122.07 Hz). Design time (any thread that
    owns the section); no allocation. */
namespace riaa
{
    enum Curve
    {
        recording = 0,
        playback = 1,
        recording3Hz = 2,
        playback3Hz = 3,
        recordingToleranced = 4,
        playbackToleranced = 5,
        recording3HzToleranced = 6,
        playback3HzToleranced = 7,
        lowCut3Hz = 8
    };
}

/** Writes the curve's coefficients into stereoBiquad (states stay) and returns the curve's gain at 1 kHz
    before normalisation. Toleranced curves draw from seeds 1 to 4 with the relative tolerance given. */
double designRiaaStereoBiquad (StereoBiquad& stereoBiquad, int curve, double sampleRate, double tolerance) noexcept;

/** The same for a mono section; toleranced curves draw from seedBase + 1 to seedBase + 4, so owners get
    their own reproducible deviations. */
double designRiaaBiquad (Biquad& biquad, int curve, double sampleRate, double tolerance, std::uint64_t seedBase) noexcept;

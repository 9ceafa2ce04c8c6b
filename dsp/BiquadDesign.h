#pragma once

#include "dsp/Biquad.h"
#include "dsp/OnePole.h"

/** Direct digital designs (no analog prototype list). Each returns one section with cleared state;
    callers retuning a running filter copy only the coefficients. Frequencies f are fractions of the
    sample rate (0.5 = half the rate); gains are linear amplitude. Any thread; no allocation.
    At or above half the rate each design falls back to a plain section as documented. */

/** Low-pass 1 / (s^2 + s/Q + 1), bilinear with k = 1 / tan (pi f). f >= 0.5: pass-through. */
Biquad designLowPassBiquad (double f, double Q) noexcept;

/** High-pass (audio-EQ-cookbook). f > 0.5: zero output; at exactly 0.5 the formula gives zero numerator. */
Biquad designHighPassBiquad (double f, double Q) noexcept;

/** Low shelf (audio-EQ-cookbook), A = sqrt (linearGain). f >= 0.5: the plain gain linearGain. */
Biquad designLowShelfBiquad (double f, double Q, double linearGain) noexcept;

/** High shelf (audio-EQ-cookbook). f >= 0.5: pass-through. */
Biquad designHighShelfBiquad (double f, double Q, double linearGain) noexcept;

/** Peaking section (audio-EQ-cookbook). f >= 0.5: pass-through. */
Biquad designPeakBiquad (double f, double Q, double linearGain) noexcept;

/** Second-order Bessel low-pass 3 / (s^2 + 3s + 3), bilinear at f, not renormalised (-1.597 dB at f).
    f >= 0.5: pass-through. */
Biquad designBesselLowPassBiquad (double f) noexcept;

/** First-order low-pass 1 / (s + 1), bilinear at f. f >= 0.5: pass-through. */
OnePole designOnePoleLowPass (double f) noexcept;

/** 1 minus the one-pole low-pass. f >= 0.5: zero output. */
OnePole designOnePoleHighPass (double f) noexcept;

/** One-pole low-pass whose step response reaches 99 % after `seconds` at sampleRate (Hz):
    fc = 0.732936 / (seconds x sampleRate). fc >= 0.5: pass-through. */
OnePole designOnePoleLowPassBySettleTime (double seconds, double sampleRate) noexcept;

/** One-pole low-pass at about the -3 dB frequency of an n-sample moving average:
    fc = 0.442947 / sqrt (n^2 - 1). fc >= 0.5 or NaN (n <= 1): pass-through. */
OnePole designOnePoleLowPassForMovingAverage (double n) noexcept;

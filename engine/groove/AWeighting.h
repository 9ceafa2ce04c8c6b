#pragma once

#include "dsp/AnalogCascade.h"
#include "dsp/StereoBiquadCascade.h"

/** The A-weighting filter (IEC 61672) used by the distortion meters of the groove simulator and the
    pickup model.

    Analog prototype k s^4 / ((s + 129.4)^2 (s + 676.7)(s + 4646)(s + 76655)^2), s in rad/s,
    k = 7.39705e9, as three second-order sections with the four zeros moved to -1 rad/s so that no
    section has a double zero at DC. Each section is rewritten for s normalised to the prewarping
    frequency (2 pi x 12200.022 Hz = 76655.6 rad/s): s^2 coefficients times 76655.6^2, s coefficients
    times 76655.6. Design time; allocates. */
namespace aweighting
{
    /** 1 / (2 pi x prewarpHz): the prewarping frequency as a time constant in seconds. */
    constexpr double prewarpTimeConstant = 1.304546344008871e-05;
    constexpr double prewarpHz = 12200.022162709238;

    /** The three sections with s normalised to the prewarping frequency. */
    AnalogCascade designAnalog();

    /** The cascade bilinear-transformed at prewarpHz / sampleRate, states cleared. */
    StereoBiquadCascade designStereoCascade (double sampleRate);
}

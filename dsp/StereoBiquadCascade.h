#pragma once

#include "dsp/BiquadCascade.h"
#include "dsp/StereoBiquad.h"

/** Two channels through one series of sections (BasicBiquadCascade in BiquadCascade.h); each channel
    gets the bits a mono BiquadCascade gives it. */
using StereoBiquadCascade = BasicBiquadCascade<StereoFrame>;

#pragma once

#include "dsp/Biquad.h"

/** Two channels, one coefficient set, a state per channel, both computed as one two-lane value
    (BasicBiquad in Biquad.h); each channel gets the bits a mono Biquad gives it. */
using StereoBiquad = BasicBiquad<StereoFrame>;

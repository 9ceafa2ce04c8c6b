#pragma once

#include "dsp/OnePole.h"

/** Two channels, one coefficient set, a state per channel, computed as two-lane values (BasicOnePole in
    OnePole.h); each channel gets the bits a mono OnePole gives it. */
using StereoOnePole = BasicOnePole<StereoFrame>;

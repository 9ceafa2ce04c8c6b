#pragma once

#include "dsp/FftConvolver.h"

/** The stereo form of FftConvolver (BasicFftConvolver in FftConvolver.h): one mono kernel for both channels,
    both filtered in one two-lane transform pair per block; each channel's output equals what FftConvolver
    gives for it, bit for bit. Same latency, life cycle and threading rules. */
using StereoFftConvolver = BasicFftConvolver<StereoFrame>;

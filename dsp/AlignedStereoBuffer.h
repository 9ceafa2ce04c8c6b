#pragma once

#include "dsp/AlignedDoubleBuffer.h"

/** Stereo frames (BasicAlignedBuffer in AlignedDoubleBuffer.h): the storage of the two-lane FFT and the
    stereo convolver. */
using AlignedStereoBuffer = BasicAlignedBuffer<StereoFrame>;

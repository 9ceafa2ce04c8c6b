#pragma once

#include "dsp/RealFft.h"

/** Two independent real FFTs in one pass (BasicRealFft in RealFft.h); each lane gets the bits RealFft gives
    that channel. Arrays are N lane pairs (AlignedStereoBuffer). */
using StereoRealFft = BasicRealFft<StereoFrame>;

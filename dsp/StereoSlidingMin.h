#pragma once

#include "dsp/SlidingExtremeTree.h"

/** Lane-wise minimum of the last n pushed stereo frames. See SlidingExtremeTree. */
using StereoSlidingMin = SlidingExtremeTree<StereoSlidingMinTraits>;

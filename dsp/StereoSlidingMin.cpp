/*
 * Explicitly instantiates the tree here for the stereo minimum traits.
 */
#include "dsp/StereoSlidingMin.h"

template class SlidingExtremeTree<StereoSlidingMinTraits>;

/*
 * Explicitly instantiates the delay line template for stereo frames.
 */
#include "dsp/StereoDelayLine.h"

template class BasicDelayLine<StereoFrame>;

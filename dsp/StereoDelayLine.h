#pragma once

#include "dsp/BasicDelayLine.h"

/** Stereo whole-frame delay: setDelay (seconds, sampleRate, extraFrames, fillPair); process (in, out, frames)
    or process (block), in place allowed. See BasicDelayLine for the rules and threads. */
using StereoDelayLine = BasicDelayLine<StereoFrame>;

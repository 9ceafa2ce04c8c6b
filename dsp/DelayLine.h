#pragma once

#include "dsp/BasicDelayLine.h"

/** Mono whole-sample delay: setDelay (seconds, sampleRate, extraSamples, fill); process (in, out, count),
    in place allowed. See BasicDelayLine for the rules and threads. */
using DelayLine = BasicDelayLine<double>;

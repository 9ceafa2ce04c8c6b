#pragma once

#include "dsp/BasicDelayLine.h"

/** Mono whole-sample delay that keeps dry paths aligned with processed ones.
    setDelay (seconds, sampleRate, extraSamples, fill); process (in, out, count), in place allowed.
    See BasicDelayLine for the rules and threads. */
class DelayLine : public BasicDelayLine<double>
{
public:
    using BasicDelayLine<double>::BasicDelayLine;
};

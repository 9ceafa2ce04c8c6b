#pragma once

#include "dsp/BasicDelayLine.h"
#include "dsp/StereoBlock.h"
#include "dsp/StereoFrame.h"

/** Stereo whole-frame delay that keeps dry paths aligned with processed ones.
    setDelay (seconds, sampleRate, extraFrames, fillPair); process (in, out, frames), in place allowed.
    See BasicDelayLine for the rules and threads. */
class StereoDelayLine : public BasicDelayLine<StereoFrame>
{
public:
    using BasicDelayLine<StereoFrame>::BasicDelayLine;
    using BasicDelayLine<StereoFrame>::process;

    /** Delays a block's valid frames in place. Audio thread. */
    void process (StereoBlock& block) noexcept { process (block.frames, block.frames, block.count); }
};

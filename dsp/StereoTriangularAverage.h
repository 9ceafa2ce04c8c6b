#pragma once

#include "dsp/StereoMovingSum.h"

/** Triangular smoothing of stereo frames: two moving averages in series, together a triangular window
    spanning n + 1 frames. setLength allocates (prepare step); push and reset are allocation-free
    (audio thread). */
class StereoTriangularAverage
{
public:
    /** Stage 1 gets floor (n/2) + 1 frames, stage 2 floor (n/2) + (n mod 2) + 1; each only when it
        differs, without fill. */
    void setLength (std::uint32_t n);

    /** Both stages filled with the pair, so the output starts at it. */
    void reset (StereoFrame pair) noexcept;

    /** Feeds stage 1, then stage 1's mean into stage 2; returns stage 2's mean. */
    StereoFrame push (StereoFrame x) noexcept
    {
        stage1.push (x);
        stage2.push (stage1.getMean());
        return stage2.getMean();
    }

    StereoFrame getOutput() const noexcept { return stage2.getMean(); }
    const StereoMovingSum& getStage1() const noexcept { return stage1; }
    const StereoMovingSum& getStage2() const noexcept { return stage2; }

private:
    StereoMovingSum stage1, stage2;
};

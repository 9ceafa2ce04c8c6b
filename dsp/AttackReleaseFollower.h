#pragma once

#include "dsp/OnePole.h"
#include "dsp/StereoBlock.h"
#include "dsp/StereoFrame.h"

/** Stereo envelope follower with separate one-pole sets for rising (attack) and falling (release)
    levels, lane by lane on the rectified input |x| x inputGain. A new follower passes through with zero
    state. Coefficients are set at prepare time; processing is allocation-free (audio thread). */
class AttackReleaseFollower
{
public:
    OnePole::Coefficients attack;
    StereoFrame x1;
    StereoFrame y1; ///< the envelope
    OnePole::Coefficients release;
    double inputGain = 1.0;

    /** Updates the envelope from one frame; returns it. */
    StereoFrame processFrame (StereoFrame x) noexcept
    {
        y1 = { step (std::abs (x.left) * inputGain, x1.left, y1.left),
               step (std::abs (x.right) * inputGain, x1.right, y1.right) };
        return y1;
    }

    /** Updates the envelope from a block's valid frames; the block is not changed. */
    void processBlock (const StereoBlock& block) noexcept
    {
        for (int i = 0; i < block.count; ++i)
            processFrame (block.frames[i]);
    }

    void reset() noexcept { x1 = y1 = {}; }

    StereoFrame getEnvelope() const noexcept { return y1; }

private:
    double step (double r, double& laneX1, double laneY1) const noexcept
    {
        const auto& c = laneY1 < r ? attack : release;
        const auto y = c.b0 * r + c.b1 * laneX1 + c.A1 * laneY1;
        laneX1 = r;
        return y;
    }
};

/** Peak-programme-meter ballistics for a follower at rate (Hz): attack a one-pole low-pass at
    50.3496 Hz, release at 0.122145 Hz, both with b0 and b1 scaled by 1.18319. Prepare step. */
void meterBallisticsPair (AttackReleaseFollower& follower, double rate) noexcept;

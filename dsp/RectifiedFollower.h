#pragma once

#include "dsp/StereoFrame.h"

#include <cmath>

/** One-pole low-pass of the rectified stereo input |x| x inputGain, lane by lane (VU-style meters).
    A new follower passes through with zero state. Allocation-free (audio thread). */
class RectifiedFollower
{
public:
    double b0 = 1.0, b1 = 0.0, A1 = 0.0;
    StereoFrame x1, y1;
    double inputGain = 1.0;

    StereoFrame processFrame (StereoFrame x) noexcept
    {
        const StereoFrame r { std::abs (x.left) * inputGain, std::abs (x.right) * inputGain };
        const auto y = r * b0 + x1 * b1 + y1 * A1;
        x1 = r;
        y1 = y;
        return y;
    }

    void reset() noexcept { x1 = y1 = {}; }
};

/** VU ballistics at rate (Hz): a one-pole low-pass that settles to 99 % in 0.3 s, with b0 and b1 scaled
    by pi/2 so the follower settles on a sine's peak amplitude. Prepare step. */
void vuBallistics (RectifiedFollower& follower, double rate) noexcept;

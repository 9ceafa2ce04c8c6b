/*
 * Sets a follower's three coefficients from a one-pole design, leaving its state and inputGain as
 * they were.
 */
#include "dsp/RectifiedFollower.h"

#include "dsp/BiquadDesign.h"

void vuBallistics (RectifiedFollower& follower, double rate) noexcept
{
    constexpr double halfPi = 1.5707963267948966;

    const auto p = designOnePoleLowPassBySettleTime (0.3, rate);
    follower.b0 = p.b0 * halfPi;
    follower.b1 = p.b1 * halfPi;
    follower.A1 = p.A1;
}

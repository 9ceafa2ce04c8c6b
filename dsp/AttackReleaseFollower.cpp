/*
 * Fills a follower's attack and release coefficients for metering, leaving its envelope and input
 * gain alone.
 */
#include "dsp/AttackReleaseFollower.h"

#include "dsp/BiquadDesign.h"

void meterBallisticsPair (AttackReleaseFollower& follower, double rate) noexcept
{
    constexpr double scale = 1.1831900404735534;

    const auto a = designOnePoleLowPass (50.34955491676537 / rate);
    const auto r = designOnePoleLowPass (0.12214500621020366 / rate);
    // Scaling b0 and b1 but not A1 raises the level without changing the speed.
    follower.attack = { a.b0 * scale, a.b1 * scale, a.A1 };
    follower.release = { r.b0 * scale, r.b1 * scale, r.A1 };
}

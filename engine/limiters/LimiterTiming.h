#pragma once

#include "dsp/Biquad.h"
#include "dsp/OnePole.h"
#include "dsp/StereoBiquad.h"
#include "dsp/StereoOnePole.h"

/** Attack and release one-poles of the limiters, and the steady states their resets use.

    A time t in ms becomes a one-pole low-pass at 1000 / ((t / (ln 10 / 2)) x R) of the rate R; a time of 0,
    or a frequency of half the rate or more, gives a pass-through. Design helpers run between blocks
    (audio thread or under the processor lock) and do not allocate.
*/
struct LimiterTiming
{
    /** ln (10) / 2: converts a time to the 20 dB settling constant the limiter times are quoted in. */
    static constexpr double timeConstantDivisor = 1.151292546497023;

    /** Attack one-pole for attackMs at rate (Hz). */
    static OnePole::Coefficients attack (double attackMs, double sampleRate) noexcept;

    /** Release one-pole for releaseMs at rate (Hz), its frequency divided by divisor. */
    static OnePole::Coefficients release (double releaseMs, double sampleRate, double divisor) noexcept;

    /** One-pole low-pass at f (fraction of the rate); pass-through unless 0 <= f < 0.5. */
    static OnePole::Coefficients lowPassOrPassThrough (double f) noexcept;

    /** Takes b0, b1, A1; the state stays. */
    static void setCoefficients (OnePole& target, const OnePole::Coefficients& source) noexcept;
    static void setCoefficients (StereoOnePole& target, const OnePole::Coefficients& source) noexcept;

    /** Follower step that jumps to a lower input at once and otherwise moves through the one-pole
        (the release of the limiters' gains). */
    static double releaseStep (OnePole& follower, double x) noexcept
    {
        if (x < follower.y1)
        {
            follower.x1 = follower.y1 = x;
            return x;
        }
        return follower.processSample (x);
    }

    /** State of a constant input x: x1 = x, y1 = DC gain x x (0 where the DC gain is undefined). */
    static void setSteadyState (OnePole& filter, double x) noexcept;
    static void setSteadyState (StereoOnePole& filter, double x) noexcept;
    static void setSteadyState (Biquad& filter, double x) noexcept;
    static void setSteadyState (StereoBiquad& filter, double x) noexcept;
};

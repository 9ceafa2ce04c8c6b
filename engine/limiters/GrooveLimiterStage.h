#pragma once

#include "dsp/MonoBlock.h"
#include "dsp/StereoBiquad.h"
#include "dsp/StereoBlock.h"
#include "dsp/StereoDelayLine.h"
#include "dsp/SwitchRamp.h"
#include "engine/limiters/FixedPitchExcursionLimiter.h"
#include "engine/limiters/GrooveLimiter.h"

/** The first step of the oversampled lathe stage: keeps the lateral excursion (mid) and the groove width
    (side) within their limits with look-ahead gain reduction in three bands.

    The block loses its content below the DC block's corner (10 Hz at the base rate, so 10 x F Hz at the
    oversampled rate); the rest becomes displacement in metres (shaper x excursion scale), is split into
    three bands and into mid and side; the excursion limiter computes gains on mid, the width limiter on
    side (or the fixed-pitch limiter per groove wall while a fixed pitch is set, which then also bounds the
    width gains); the bands are recombined with their gains, returned to programme units, and the part
    below the corner is added back unlimited. Latency: the groove limiters' look-ahead L_gl, whichever
    switches are on; a switch crossfades its gains from 1 over 50 ms.

    The stage owns the limiters, the DC block, the two switch ramps and the two dry delays; the engine
    sets limits, scales and times on the limiters through the accessors. prepare allocates; process runs on
    the audio thread and allocates nothing.
*/
class GrooveLimiterStage
{
public:
    GrooveLimiterStage();

    /** baseRate in Hz and the oversampling factor F (1, 2, 4 or 8): the stage runs at F x baseRate. */
    void prepare (double baseRate, int oversamplingFactor);

    /** Clears every state; the switches settle at their targets. */
    void reset() noexcept;

    /** The switches jump to their targets without touching the signal state (before the first block). */
    void settleSwitches() noexcept;

    /** One oversampled sub-block of 1 to 32 frames, in place. */
    void process (StereoBlock& block) noexcept;

    void setExcursionActive (bool shouldBeActive) noexcept { excursionRamp.setOff (! shouldBeActive); }
    void setWidthActive (bool shouldBeActive) noexcept { widthRamp.setOff (! shouldBeActive); }

    /** Metres per revolution; 0 = variable pitch (the excursion GrooveLimiter runs instead of the
        fixed-pitch one). */
    void setFixedPitch (double metresPerRevolution) noexcept { fixedPitch = metresPerRevolution; }

    /** Sets the excursion scale (metres per full scale at 1 kHz) on all three limiters. */
    void setExcursionScale (double metresPerFullScale) noexcept;

    /** L_gl in oversampled frames. */
    int getLatencySamples() const noexcept { return fixedPitchLimiter.getLatencySamples(); }

    GrooveLimiter& getExcursionLimiter() noexcept { return excursionLimiter; }
    GrooveLimiter& getWidthLimiter() noexcept { return widthLimiter; }
    FixedPitchExcursionLimiter& getFixedPitchLimiter() noexcept { return fixedPitchLimiter; }
    const SwitchRamp& getExcursionRamp() const noexcept { return excursionRamp; }
    const SwitchRamp& getWidthRamp() const noexcept { return widthRamp; }

private:
    using Gains = GrooveLimiter::FrameGains;

    /** Mixes each frame's six gains toward 1 by the ramp's position and steps the ramp. */
    static void applyRamp (SwitchRamp& ramp, Gains* gains, int count) noexcept;

    static void recombine (GrooveLimiter& limiter, MonoBlock (&bands)[3], const Gains* gains, MonoBlock& out) noexcept;

    /** recombine at unity gains for a limiter that is off: only its delays and inverse shaper move on. */
    static void keepRunningAtUnity (GrooveLimiter& limiter, MonoBlock (&bands)[3]) noexcept;

    StereoBiquad dcBlock;
    FixedPitchExcursionLimiter fixedPitchLimiter;
    GrooveLimiter excursionLimiter;
    GrooveLimiter widthLimiter;
    SwitchRamp excursionRamp, widthRamp;
    StereoDelayLine excursionDryDelay, widthDryDelay;
    double fixedPitch = 0.0;
};

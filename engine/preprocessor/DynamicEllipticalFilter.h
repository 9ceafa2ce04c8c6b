#pragma once

#include "dsp/Biquad.h"
#include "dsp/DelayLine.h"
#include "dsp/MonoBlock.h"
#include "dsp/OnePole.h"

/** Puts the low-frequency energy that the elliptical filter takes from the sides back into the centre:
    it compares the low side band removed with the mid's low band and raises the mid's low band by up to
    3 dB (the full 3 dB once the removed side reaches about 0.41 of the low mid). Side and the correction
    are delayed by D (the dynamic high-pass's look-ahead), so mid and side stay aligned with it.

    Life cycle: prepare (rate, D) allocates; reset; process or delaySide per block on the audio thread.
*/
class DynamicEllipticalFilter
{
public:
    DynamicEllipticalFilter();

    void prepare (double sampleRate, int lookahead);

    /** side: after the side-path elliptical filter, delayed by D in place; sideDry: the unfiltered side
        aligned with it; key: mid through the key-path elliptical filter; midBefore: mid aligned with key;
        mid: boosted in place. All blocks have the same count. */
    void process (MonoBlock& side, const MonoBlock& sideDry, const MonoBlock& key, const MonoBlock& midBefore, MonoBlock& mid) noexcept;

    /** side through the look-ahead delay only (the stage is off). */
    void delaySide (MonoBlock& side) noexcept;

    void reset() noexcept;

    /** Current boost in dB (0 to 3) through the display follower. */
    double getDisplayValue() const noexcept { return displayY1; }

    /** Boost in dB (before smoothing) for a side-to-mid ratio r of the low bands. */
    static double boostForRatio (double r) noexcept;

private:
    OnePole sideEnergySmoother, midEnergySmoother;
    OnePole sidePeakFollower, midPeakFollower;
    Biquad boostSmoother;
    DelayLine correctionDelay, sideDelay;
    double displayX1 = 0.0, displayY1 = 0.0;
    OnePole::Coefficients displayAttack, displayRelease;
    double floorDb = -120.0;
    double floorLevel = 1e-6;
    double floorEnergy = 1e-12;
};

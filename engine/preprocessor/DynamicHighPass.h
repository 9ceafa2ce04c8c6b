#pragma once

#include "dsp/Biquad.h"
#include "dsp/DelayLine.h"
#include "dsp/MonoBlock.h"
#include "dsp/OnePole.h"
#include "dsp/SlidingMax.h"
#include "dsp/StereoBiquad.h"
#include "dsp/StereoBlock.h"

/** Gives the mid signal's low band back up to 3 dB while the disc has room: it reads the lateral excursion
    the programme will cut over a look-ahead of D samples (D = round (0.005 rate)) and, while the current
    excursion lies well below the peak held from the recent past, raises the mid's band below HPFreq,
    weakening the static high-pass. Mid is always delayed by D, boosted or not.

    Life cycle: prepare (rate) allocates; setCalibration, setSpeed and setCorrectionFrequency between blocks
    (no allocation); reset; process or delayMid per block on the audio thread.
*/
class DynamicHighPass
{
public:
    DynamicHighPass();

    /** Look-ahead D for a base rate (Hz). */
    static int lookaheadFor (double sampleRate) noexcept;

    void prepare (double sampleRate);

    /** Excursion scale s (metres per full scale at 1 kHz, > 0), mid gain g and side gain g x w. */
    void setCalibration (double s, double g, double gw) noexcept;

    /** Disc speed in rpm; the held peak falls 0.2 mm per half revolution. */
    void setSpeed (double rpm) noexcept;

    /** f = HPFreq / rate: the corner of the band that is given back. */
    void setCorrectionFrequency (double f) noexcept;

    /** stereo: the block after the static high-pass (read only); mid: boosted in place and delayed by D. */
    void process (const StereoBlock& stereo, MonoBlock& mid) noexcept;

    /** mid through the look-ahead delay only (the stage is off). */
    void delayMid (MonoBlock& mid) noexcept;

    void reset() noexcept;

    int getLookahead() const noexcept { return lookahead; }

    /** Current boost in dB (0 to 3) through the display follower. */
    double getDisplayValue() const noexcept { return displayY1; }

    double getDecayStep() const noexcept { return decayStep; }
    const Biquad& getCorrectionFilter() const noexcept { return correctionFilter; }

private:
    void updateDecayStep() noexcept;
    double levelDb (double excursion) const noexcept;

    double excursionScale = 1.1140846016432676e-05;
    double midGain = 1.0;
    double sideGain = 1.0;
    double lookaheadSeconds = 0.005;
    double decayDivisor = 5.0;
    double floorDb = -120.0;
    double floorLevel = 1e-6;
    double rate = 44100.0;
    double rpm = 33.333333333333336;
    DelayLine lookaheadDelay;
    SlidingMax peakWindow;
    Biquad peakSmoother;
    double decayStep = 0.0;
    double heldPeak = 0.0;
    StereoBiquad excursionFilter;
    StereoBiquad dcFilter;
    OnePole fastFollower;
    double levelX1 = 0.0, levelY1 = 0.0;
    OnePole::Coefficients levelAttack, levelRelease;
    Biquad gainSmoother;
    double displayX1 = 0.0, displayY1 = 0.0;
    OnePole::Coefficients displayAttack, displayRelease;
    Biquad correctionFilter;
    int lookahead = 0;
};

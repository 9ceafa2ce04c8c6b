#pragma once

#include "dsp/Biquad.h"
#include "dsp/DelayLine.h"
#include "dsp/MonoBlock.h"
#include "dsp/MovingSum.h"
#include "dsp/OnePole.h"
#include "dsp/SlidingMin.h"
#include "engine/limiters/LimiterCurve.h"

#include <array>

/** Look-ahead limiter of one groove dimension (the lateral excursion or the groove width) in three bands.

    It computes gains only: for each frame of the low, mid and high band of a mono excursion signal (in
    metres) it returns six gains, the smoothed window-minimum gains (t low, t mid, t high) followed by the
    release-filtered gains (r low, r mid, r high). The owner applies min (tk, rk) to band k delayed by the
    band delay (getBandDelay), sums the bands and returns them to programme units through the inverse
    shaper and 1 / excursionScale.

    The window minimum spans look-ahead plus hold and the triangular average spans the look-ahead, so the
    t gains never exceed the gain any frame of the delayed band needs: with attack 0 the limit is a
    brickwall, and whatever the attack the absolute limit (150 um) is held.

    Life cycle: prepare (oversampled rate) sizes and designs; reset clears; process per block on the audio
    thread, allocation-free. Setters take effect at the next frame without clearing state.
*/
class GrooveLimiter
{
public:
    static constexpr int numBands = 3;

    /** t low, t mid, t high, r low, r mid, r high for one frame. */
    using FrameGains = std::array<double, 6>;

    /** Band gains of one frame from solveGain. */
    using BandGains = std::array<double, numBands>;

    GrooveLimiter();

    /** Sizes windows and delays and designs every filter for the rate (Hz). Allocates. */
    void prepare (double sampleRate);

    /** Clears signal state; gains and gain smoothers start at their steady state for a gain of 1. */
    void reset() noexcept;

    /** Attack and release times in ms (0 = pass-through) at the rate the limiter runs at. Keeps state.
        The times are kept, so a later prepare at another rate recomputes them. */
    void setAttackRelease (double attackMs, double releaseMs, double sampleRate) noexcept;

    /** Band gains for every frame of the three bands (same count); out needs low.count entries.
        The blocks are not changed. Audio thread. */
    void process (const MonoBlock& low, const MonoBlock& mid, const MonoBlock& high, FrameGains* out) noexcept;

    /** Distributes one overall gain over three bands, each reduced in proportion to its share of the
        smoothed magnitude, so that the weighted magnitudes add up to gain x sum. Unit gains when the
        smoothed magnitudes add up to 0 or the solution would be negative. */
    static BandGains solveGain (double magnitudeLow, double magnitudeMid, double magnitudeHigh, double sum, double gain,
                                double filteredLow, double filteredMid, double filteredHigh, double filteredSum) noexcept;

    /** Limit in metres (> 0). */
    void setLimit (double metres) noexcept { limit = metres; }
    double getLimit() const noexcept { return limit; }

    /** Metres of peak excursion per full scale at 1 kHz; the owner divides by it on the way back. */
    void setExcursionScale (double metresPerFullScale) noexcept { excursionScale = metresPerFullScale; }
    double getExcursionScale() const noexcept { return excursionScale; }

    /** Hard limit in metres, applied without attack smoothing. */
    double getAbsoluteLimit() const noexcept { return absoluteLimit; }

    /** Band delay (the look-ahead) of band 0 (low), 1 (mid) or 2 (high); its length is the latency. */
    DelayLine& getBandDelay (int band) noexcept { return bandDelay[(size_t) band]; }

    /** The look-ahead in samples: the length of the band delays. */
    int getLatencySamples() const noexcept { return (int) bandDelay[0].getLength(); }

    /** Displacement back to programme units (normalised to 0 dB at 1 kHz). */
    Biquad& getInverseShaper() noexcept { return inverseShaper; }

    /** Excursion reading in metres: rises within about 0.5 ms, falls with 0.3 s. */
    double getExcursionReading() const noexcept { return excursionMeter.y1; }

    /** Mean applied band gain (1 = no reduction): falls fast, recovers with 0.3 s. */
    double getReductionReading() const noexcept { return reductionMeter.y1; }

private:
    void applyAttackRelease() noexcept;

    Biquad inverseShaper;
    double excursionScale = 1.1140846016432676e-5;
    double limit = 1.0;
    double absoluteLimit = 0.00015;
    LimiterCurve curve;
    OnePole attackFilter;
    std::array<Biquad, numBands> bandLevelFilters;
    double lookaheadMs = 1.0;
    double holdMs = 5.0;
    std::array<SlidingMin, numBands> bandGainMin;
    std::array<std::array<MovingSum, 2>, numBands> bandGainAverage;
    std::array<DelayLine, numBands> bandDelay;
    std::array<Biquad, numBands> bandGainFilters;
    std::array<OnePole, numBands> releaseFollowers;

    OnePole excursionMeter;
    OnePole::Coefficients excursionRise, excursionFall;
    OnePole reductionMeter;
    OnePole::Coefficients reductionFall, reductionRise;

    double rate = 0.0;
    double attackMs = 0.0, releaseMs = 0.0;
};

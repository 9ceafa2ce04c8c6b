#pragma once

#include "dsp/OnePole.h"
#include "dsp/StereoBiquad.h"
#include "dsp/StereoBlock.h"
#include "dsp/StereoDelayLine.h"
#include "dsp/StereoFftConvolver.h"
#include "dsp/StereoTriangularAverage.h"
#include "dsp/StereoOnePole.h"
#include "dsp/StereoSlidingMin.h"
#include "engine/limiters/LimiterCurve.h"

#include <array>

/** Keeps the cutter velocity under its limit, in two bands split at 6.41 kHz, with look-ahead.

    The programme becomes cutter velocity (m/s) through the RIAA recording curve and the velocity scale; a
    zero-phase split gives a low and a high band; per frame a curve gain (with the attack), a hard gain at
    1.05 m/s (no attack) and a gain for the smoothed velocity (0.285 m/s) set a target magnitude, reached by
    taking the high band down first and the low band only when that is not enough. The band gains pass a
    window minimum and a triangular average spanning the look-ahead, are linked across the channels and
    released through three smoothed followers; the block then returns through the RIAA playback curve.

    Life cycle: prepare (oversampled rate) designs and sizes everything (allocates); reset clears; process
    per block on the audio thread, allocation-free. Latency ceil (0.0003 R) + b + n frames (getLatencySamples).
*/
class VelocityLimiter
{
public:
    VelocityLimiter();

    void prepare (double sampleRate);
    void reset() noexcept;

    /** Limits the block in place. Audio thread. */
    void process (StereoBlock& block) noexcept;

    /** Attack and release in ms (0 = pass-through) at the rate the limiter runs at. Keeps state. */
    void setAttackRelease (double attackMs, double releaseMs, double sampleRate) noexcept;

    /** Velocity limit in m/s (> 0). */
    void setLimit (double metresPerSecond) noexcept { limit = metresPerSecond; }
    double getLimit() const noexcept { return limit; }

    /** Metres of peak displacement of a full-scale 1 kHz signal (the calibration's excursion scale, > 0). */
    void setVelocityScale (double metresPerFullScale) noexcept;
    double getVelocityScale() const noexcept { return velocityScale; }

    double getPeakLimit() const noexcept { return peakLimit; }
    double getAverageLimit() const noexcept { return averageLimit; }

    /** Frames of delay the limiter adds: the look-ahead plus the split's alignment. */
    int getLatencySamples() const noexcept { return (int) (lowBandDelay.getLength() + splitAlign.getLength()); }

    /** Half-length b of the split kernel (2b + 1 taps) and the convolver block n. */
    int getSplitHalfLength() const noexcept { return splitHalfLength; }
    int getSplitBlockSize() const noexcept { return splitBlockSize; }

    /** Velocity reading in m/s: instant rise, 0.3 s fall. */
    double getVelocityReading() const noexcept { return velocityMeter.y1; }

    /** Gain reduction reading (low band, high band), 1 = no reduction: instant fall, 0.3 s recovery. */
    StereoFrame getReductionReading() const noexcept { return reductionMeter.y1; }

    /** Target gains of one frame from the band magnitudes (exposed for tests): (gLow, gHigh) per channel. */
    void computeBandGains (StereoFrame lowBand, StereoFrame highBand, StereoFrame& gainLow, StereoFrame& gainHigh) noexcept;

private:
    void applyAttackRelease() noexcept;
    void designSplit (double sampleRate);

    double velocityScale = 1.5915494309189537e-5;
    StereoBiquad cutEmphasis, cutDeemphasis;
    StereoDelayLine lowBandDelay, highBandDelay;
    double limit = 1.0;
    double lookaheadMs = 0.3;
    double holdMs = 2.0;
    double peakLimit = 1.05;
    double averageLimit = 0.285;
    StereoBiquad averageFilter;
    LimiterCurve curve;
    double splitFrequency = 6410.0;
    StereoFftConvolver splitFilter;
    StereoDelayLine splitAlign;
    StereoSlidingMin lowGainMin, highGainMin;
    StereoTriangularAverage lowGainAverage, highGainAverage;
    OnePole velocityMeter;
    StereoOnePole reductionMeter;
    std::array<StereoBiquad, 3> linkFilters;
    std::array<StereoOnePole, 3> releaseFollowers;
    StereoOnePole attackFilter;

    double rate = 0.0;
    double attackMs = 0.0, releaseMs = 0.0;
    int splitHalfLength = 0, splitBlockSize = 0;
};

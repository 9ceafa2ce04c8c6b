#pragma once

#include "dsp/StereoBiquad.h"
#include "dsp/StereoBlock.h"
#include "dsp/StereoDelayLine.h"
#include "dsp/StereoTriangularAverage.h"
#include "dsp/StereoOnePole.h"
#include "dsp/StereoSlidingMin.h"
#include "engine/limiters/LimiterCurve.h"
#include "engine/limiters/ThreeBandSplit.h"

#include <array>

/** Stereo twin of the excursion GrooveLimiter, used while a fixed groove pitch is set: with a fixed pitch
    each groove wall must stay within the limit on its own, so the gains are computed per channel.

    It also carries the filters with which the groove limiter stage prepares the input of all excursion and
    width limiting: the excursion shaper (programme to displacement) and the three-band split. Gains only,
    laid out as GrooveLimiter's, one (left, right) pair per value. Life cycle as GrooveLimiter.
*/
class FixedPitchExcursionLimiter
{
public:
    static constexpr int numBands = 3;

    /** t low, t mid, t high, r low, r mid, r high for one frame, each a (left, right) pair. */
    using FrameGains = std::array<StereoFrame, 6>;

    FixedPitchExcursionLimiter();

    /** Sizes windows and delays and designs every filter, the shaper and the split for the rate (Hz). */
    void prepare (double sampleRate);

    void reset() noexcept;

    void setAttackRelease (double attackMs, double releaseMs, double sampleRate) noexcept;

    /** Band gains for every frame; out needs low.count entries. The blocks are not changed. Audio thread. */
    void process (const StereoBlock& low, const StereoBlock& mid, const StereoBlock& high, FrameGains* out) noexcept;

    /** GrooveLimiter::solveGain per channel; unit gains at once where the gain is 1. */
    static std::array<StereoFrame, numBands> solveGain (StereoFrame magnitudeLow, StereoFrame magnitudeMid, StereoFrame magnitudeHigh,
                                                        StereoFrame sum, StereoFrame gain, StereoFrame filteredLow,
                                                        StereoFrame filteredMid, StereoFrame filteredHigh, StereoFrame filteredSum) noexcept;

    void setLimit (double metres) noexcept { limit = metres; }
    double getLimit() const noexcept { return limit; }
    void setExcursionScale (double metresPerFullScale) noexcept { excursionScale = metresPerFullScale; }
    double getExcursionScale() const noexcept { return excursionScale; }
    double getAbsoluteLimit() const noexcept { return absoluteLimit; }

    /** The groove limiters' look-ahead in samples (the band delays' length). */
    int getLatencySamples() const noexcept { return (int) bandDelay[0].getLength(); }

    StereoDelayLine& getBandDelay (int band) noexcept { return bandDelay[(size_t) band]; }

    /** Programme to displacement, normalised to 0 dB at 1 kHz. */
    StereoBiquad shaper;

    /** The three-band split of the displacement. */
    ThreeBandSplit bandSplit;

    /** Mean of the two channels' excursion readings in metres. */
    double getExcursionReading() const noexcept { return 0.5 * (excursionMeter.y1.left + excursionMeter.y1.right); }

    /** Mean of the two channels' reduction readings (1 = no reduction). */
    double getReductionReading() const noexcept { return 0.5 * (reductionMeter.y1.left + reductionMeter.y1.right); }

private:
    void applyAttackRelease() noexcept;

    double excursionScale = 1.1140846016432676e-5;
    double limit = 1.0;
    double absoluteLimit = 0.00015;
    LimiterCurve curve;
    StereoOnePole attackFilter;
    std::array<StereoBiquad, numBands> bandLevelFilters;
    double lookaheadMs = 1.0;
    double holdMs = 5.0;
    std::array<StereoSlidingMin, numBands> bandGainMin;
    std::array<StereoTriangularAverage, numBands> bandGainAverage;
    std::array<StereoDelayLine, numBands> bandDelay;
    std::array<StereoBiquad, numBands> bandGainFilters;
    std::array<StereoOnePole, numBands> releaseFollowers;

    StereoOnePole excursionMeter;
    OnePole::Coefficients excursionRise, excursionFall;
    StereoOnePole reductionMeter;
    OnePole::Coefficients reductionFall, reductionRise;

    double rate = 44100.0;
    double attackMs = 0.0, releaseMs = 0.0;
};

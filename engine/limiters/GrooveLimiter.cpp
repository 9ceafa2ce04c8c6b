/*
 * Computes gains for three displacement bands of one mono signal and leaves the audio untouched.
 * For each frame, process compares the summed magnitude with two limits, has solveGain spread the
 * resulting gain over the bands by their recent level, and smooths each band's share into a
 * look-ahead gain t and a release gain r. The filters and windows carry over from block to block,
 * so blocks have to arrive in order; reset returns the gains to 1 and clears the levels.
 */
#include "engine/limiters/GrooveLimiter.h"

#include "dsp/BiquadDesign.h"

#include "engine/ExcursionShaping.h"
#include "engine/limiters/LimiterTiming.h"
#include "engine/limiters/ThreeBandSplit.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double levelFilterHz[] { 15.873015873015873, 18.867924528301888, 32.25806451612903 };
    constexpr double gainFilterHz[] { 25.641025641025642, 71.42857142857143, 333.3333333333333 };
    constexpr double releaseDivisors[] { 11.0, 6.0, 1.0 };
    constexpr double meterFastHz = 318.30988618379064;  // 0.5 ms time constant
    constexpr double meterSlowHz = 0.5305164769729844;  // 0.3 s time constant
    constexpr double midBandCentreHz = 173.28945190974433; // sqrt (60 x 500.487)
}

GrooveLimiter::GrooveLimiter()
{
    prepare (44100.0);
    reset();
}

void GrooveLimiter::prepare (double sampleRate)
{
    rate = sampleRate;
    inverseShaper.copyCoefficients (ExcursionShaping::designInverseShaper (sampleRate));

    for (size_t k = 0; k < numBands; ++k)
        bandLevelFilters[k].copyCoefficients (designLowPassBiquad (levelFilterHz[k] / sampleRate, 0.5));

    // The mid band's smoothed level is read against the split's mid-band gain at its centre, so a mid-band
    // tone weighs as much as a low or high one of the same level.
    const double midCentreGain = std::abs (ThreeBandSplit::designMidBand (sampleRate).responseAt (midBandCentreHz / sampleRate));
    bandLevelFilters[1].b0 /= midCentreGain;
    bandLevelFilters[1].b1 /= midCentreGain;
    bandLevelFilters[1].b2 /= midCentreGain;

    for (auto& delay : bandDelay)
        delay.setDelay (lookaheadMs / 1000.0, sampleRate, 0, 0.0);

    const auto lookahead = bandDelay[0].getLength();
    // Rounded up so the hold is not cut short: 6 ms at 44100 Hz is 264.6 samples and becomes 265.
    const auto windowLength = (std::uint32_t) std::ceil ((holdMs + lookaheadMs) / 1000.0 * sampleRate);

    for (size_t k = 0; k < numBands; ++k)
    {
        bandGainMin[k].setLength (windowLength, 1.0);
        // Two running means in a row act as one triangular average. For a look-ahead of 45 the
        // lengths are 23 and 24, together spanning 46 samples, so when a sample leaves the delay
        // the average holds only minima taken since it arrived.
        bandGainAverage[k][0].setLength (lookahead / 2 + 1, 1.0);
        bandGainAverage[k][1].setLength (lookahead / 2 + (lookahead & 1) + 1, 1.0);
        bandGainFilters[k].copyCoefficients (designLowPassBiquad (gainFilterHz[k] / sampleRate, 0.5));
    }

    excursionRise = reductionFall = LimiterTiming::lowPassOrPassThrough (meterFastHz / sampleRate);
    excursionFall = reductionRise = LimiterTiming::lowPassOrPassThrough (meterSlowHz / sampleRate);
    // The reduction meter's reset state (a steady 1) needs coefficients in the section itself.
    LimiterTiming::setCoefficients (reductionMeter, reductionRise);

    applyAttackRelease();
}

void GrooveLimiter::setAttackRelease (double newAttackMs, double newReleaseMs, double sampleRate) noexcept
{
    attackMs = newAttackMs;
    releaseMs = newReleaseMs;
    rate = sampleRate;
    applyAttackRelease();
}

void GrooveLimiter::applyAttackRelease() noexcept
{
    // prepare ends here too, so a rate change keeps the attack and release times last set.
    LimiterTiming::setCoefficients (attackFilter, LimiterTiming::attack (attackMs, rate));

    for (size_t k = 0; k < numBands; ++k)
        LimiterTiming::setCoefficients (releaseFollowers[k], LimiterTiming::release (releaseMs, rate, releaseDivisors[k]));
}

void GrooveLimiter::reset() noexcept
{
    inverseShaper.reset();

    for (size_t k = 0; k < numBands; ++k)
    {
        bandLevelFilters[k].reset();
        bandDelay[k].reset (0.0);
        bandGainMin[k].fill (1.0);
        bandGainAverage[k][0].fill (1.0);
        bandGainAverage[k][1].fill (1.0);
        LimiterTiming::setSteadyState (bandGainFilters[k], 1.0);
        LimiterTiming::setSteadyState (releaseFollowers[k], 1.0);
    }

    LimiterTiming::setSteadyState (attackFilter, 1.0);
    LimiterTiming::setSteadyState (reductionMeter, 1.0);
    excursionMeter.x1 = excursionMeter.y1 = 0.0;
}

void GrooveLimiter::process (const MonoBlock& low, const MonoBlock& mid, const MonoBlock& high, FrameGains* out) noexcept
{
    const int n = low.count;

    for (int i = 0; i < n; ++i)
    {
        const double a = low.samples[i], b = mid.samples[i], c = high.samples[i];
        const double ma = std::abs (a), mb = std::abs (b), mc = std::abs (c);
        // The level filters run on every frame, even where g turns out to be 1, so the weights are
        // current when limiting starts.
        const double fa = bandLevelFilters[0].processSample (ma);
        const double fb = bandLevelFilters[1].processSample (mb);
        const double fc = bandLevelFilters[2].processSample (mc);

        const double e = std::abs (a + b + c);
        excursionMeter.processSampleWith (e, e > excursionMeter.y1 ? excursionRise : excursionFall);

        const double sum = ma + mb + mc;
        // The attack filter sees only this gain. The gain for absoluteLimit bypasses it, so a peak
        // against that limit is reduced without attack lag.
        const double curveGain = curve.gainFor (sum / limit);
        const double attacked = attackFilter.processSample (curveGain);
        // Reductions follow the attack; recoveries go straight on to the release stages.
        const double g = std::min (std::max (curveGain, attacked), curve.gainFor (sum / absoluteLimit));

        const BandGains gains = g == 1.0 ? BandGains { 1.0, 1.0, 1.0 }
                                         : solveGain (ma, mb, mc, sum, g, fa, fb, fc, fa + fb + fc);

        auto& frame = out[i];
        double meanApplied = 0.0;

        for (size_t k = 0; k < numBands; ++k)
        {
            // The order matters: the minimum first stretches a dip over the whole window, so the
            // averaging rounds its edges without leaving it too shallow when the delayed sample is
            // due.
            bandGainMin[k].push (gains[k]);
            bandGainAverage[k][0].push (bandGainMin[k].current());
            bandGainAverage[k][1].push (bandGainAverage[k][0].getMean());
            const double t = bandGainAverage[k][1].getMean();

            const double smoothed = bandGainFilters[k].processSample (t);
            const double r = LimiterTiming::releaseStep (releaseFollowers[k], smoothed);

            frame[k] = t;
            frame[k + numBands] = r;
            meanApplied += std::min (t, r);
        }

        meanApplied /= 3.0;
        reductionMeter.processSampleWith (meanApplied, reductionMeter.y1 > meanApplied ? reductionFall : reductionRise);
    }
}

GrooveLimiter::BandGains GrooveLimiter::solveGain (double ma, double mb, double mc, double sum, double gain,
                                                   double fa, double fb, double fc, double filteredSum) noexcept
{
    const BandGains unity { 1.0, 1.0, 1.0 };

    // No smoothed level at all, as in silence after reset, would make the shares 0 / 0.
    if (filteredSum == 0.0)
        return unity;

    // A band's share of the smoothed level sets how much of the reduction it bears. The floor lets
    // a band that has only just become loud be reduced, and keeps the divisor of the first
    // estimate above zero while there is magnitude.
    const double wa = std::max (0.01, fa / filteredSum);
    const double wb = std::max (0.01, fb / filteredSum);
    const double wc = std::max (0.01, fc / filteredSum);
    const double target = gain * sum;

    // Looks for the u at which the bands, each divided by 1 + u times its weight, add up to
    // target. This start is the Newton step from u = 0. The sum falls ever more slowly as u grows,
    // so later steps approach from below without overshooting, rounding aside.
    double u = (1.0 - gain) * sum / (wa * ma + wb * mb + wc * mc);

    for (int step = 0; step < 10; ++step)
    {
        const double da = 1.0 + u * wa, db = 1.0 + u * wb, dc = 1.0 + u * wc;
        const double value = ma / da + mb / db + mc / dc - target;
        const double slope = -(ma * wa / (da * da) + mb * wb / (db * db) + mc * wc / (dc * dc));

        if (slope == 0.0)
            break;

        // With magnitudes 2, 0, 0, weights 1, 0.01, 0.01 and gain 0.5, u starts at 0.5, moves to
        // 0.875 and settles at 1; the gains are then 0.5 and about 0.99 for the other two.
        const double delta = value / slope;
        u -= delta;

        if (std::abs (delta) < 1e-8)
            break;
    }

    // A NaN (no magnitude at all) is treated like a negative solution: nothing to reduce.
    if (! (u >= 0.0))
        return unity;

    return { 1.0 / (1.0 + u * wa), 1.0 / (1.0 + u * wb), 1.0 / (1.0 + u * wc) };
}

/*
 * Works out, separately for left and right, how far three displacement bands should come down,
 * judged by how their summed magnitude compares with a limit. process only writes gains: solveGain
 * shares one gain among the bands, then each share runs through a windowed minimum, an average
 * that gives t and a release stage that gives r. Applying them and moving audio through the band
 * delays is left to the caller. prepare has to come before reset, because the steady states set
 * there rely on the coefficients.
 */
#include "engine/limiters/FixedPitchExcursionLimiter.h"

#include "dsp/BiquadDesign.h"

#include "engine/ExcursionShaping.h"
#include "engine/limiters/GrooveLimiter.h"
#include "engine/limiters/LimiterTiming.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double levelFilterHz[] { 15.873015873015873, 18.867924528301888, 32.25806451612903 };
    constexpr double gainFilterHz[] { 25.641025641025642, 71.42857142857143, 333.3333333333333 };
    constexpr double releaseDivisors[] { 11.0, 6.0, 1.0 };
    constexpr double meterFastHz = 318.30988618379064;
    constexpr double meterSlowHz = 0.5305164769729844;
    constexpr double midBandCentreHz = 173.28945190974433;

    // Takes its coefficients from outside so that each channel can use its own set, which matters
    // when left rises while right falls. The feedback term is added, so A1 carries its own sign.
    double stepWith (double x, double& x1, double& y1, const OnePole::Coefficients& c) noexcept
    {
        const double y = c.b0 * x + c.b1 * x1 + c.A1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }

    double releaseStep (double x, double& x1, double& y1, const OnePole::Coefficients& c) noexcept
    {
        // A falling gain is taken over at once, and setting x1 as well leaves no older input in
        // the state. From 0.9, an input of 0.6 gives 0.6 immediately, while a later 1.0 is
        // approached at the filter's pace.
        if (x < y1)
        {
            x1 = y1 = x;
            return x;
        }
        return stepWith (x, x1, y1, c);
    }

    StereoFrame abs (StereoFrame f) noexcept { return { std::abs (f.left), std::abs (f.right) }; }
}

FixedPitchExcursionLimiter::FixedPitchExcursionLimiter()
{
    prepare (44100.0);
    reset();
}

void FixedPitchExcursionLimiter::prepare (double sampleRate)
{
    rate = sampleRate;
    shaper.copyCoefficients (ExcursionShaping::designShaper (sampleRate));
    bandSplit.prepare (sampleRate);

    for (size_t k = 0; k < numBands; ++k)
        bandLevelFilters[k].copyCoefficients (designLowPassBiquad (levelFilterHz[k] / sampleRate, 0.5));

    // Only the feed-forward terms are scaled, which changes the filter's gain and leaves its poles
    // alone. If the band passes 0.8 at its centre, a level of 0.8 then reads as 1.
    const double midCentreGain = std::abs (ThreeBandSplit::designMidBand (sampleRate).responseAt (midBandCentreHz / sampleRate));
    bandLevelFilters[1].b0 /= midCentreGain;
    bandLevelFilters[1].b1 /= midCentreGain;
    bandLevelFilters[1].b2 /= midCentreGain;

    for (auto& delay : bandDelay)
        delay.setDelay (lookaheadMs / 1000.0, sampleRate, 0, StereoFrame {});

    // The average takes its length from the delay as actually built, so the smoothed gain and the
    // delayed audio stay matched.
    const auto lookahead = bandDelay[0].getLength();

    for (size_t k = 0; k < numBands; ++k)
    {
        // Hold plus look-ahead, 6 ms with the default values, keeps a reduction in the window
        // until the average has covered the look-ahead.
        bandGainMin[k].setLength ((holdMs + lookaheadMs) / 1000.0, sampleRate, StereoFrame::broadcast (1.0));
        bandGainAverage[k].setLength (lookahead);
        bandGainFilters[k].copyCoefficients (designLowPassBiquad (gainFilterHz[k] / sampleRate, 0.5));
    }

    excursionRise = reductionFall = LimiterTiming::lowPassOrPassThrough (meterFastHz / sampleRate);
    excursionFall = reductionRise = LimiterTiming::lowPassOrPassThrough (meterSlowHz / sampleRate);
    LimiterTiming::setCoefficients (reductionMeter, reductionRise);

    applyAttackRelease();
}

void FixedPitchExcursionLimiter::setAttackRelease (double newAttackMs, double newReleaseMs, double sampleRate) noexcept
{
    // Redesigns only the attack and release sections; the other filters and the window lengths
    // still belong to the rate last given to prepare, so a new rate needs prepare as well.
    attackMs = newAttackMs;
    releaseMs = newReleaseMs;
    rate = sampleRate;
    applyAttackRelease();
}

void FixedPitchExcursionLimiter::applyAttackRelease() noexcept
{
    LimiterTiming::setCoefficients (attackFilter, LimiterTiming::attack (attackMs, rate));

    for (size_t k = 0; k < numBands; ++k)
        LimiterTiming::setCoefficients (releaseFollowers[k], LimiterTiming::release (releaseMs, rate, releaseDivisors[k]));
}

void FixedPitchExcursionLimiter::reset() noexcept
{
    shaper.reset (false);
    bandSplit.reset();

    for (size_t k = 0; k < numBands; ++k)
    {
        bandLevelFilters[k].reset (false);
        bandDelay[k].reset (StereoFrame {});
        bandGainMin[k].fill (StereoFrame::broadcast (1.0));
        bandGainAverage[k].reset (StereoFrame::broadcast (1.0));
        LimiterTiming::setSteadyState (bandGainFilters[k], 1.0);
        LimiterTiming::setSteadyState (releaseFollowers[k], 1.0);
    }

    LimiterTiming::setSteadyState (attackFilter, 1.0);
    LimiterTiming::setSteadyState (reductionMeter, 1.0);
    excursionMeter.x1 = excursionMeter.y1 = StereoFrame {};
}

void FixedPitchExcursionLimiter::process (const StereoBlock& low, const StereoBlock& mid, const StereoBlock& high, FrameGains* out) noexcept
{
    const int n = low.count;

    for (int i = 0; i < n; ++i)
    {
        const StereoFrame a = low.frames[i], b = mid.frames[i], c = high.frames[i];
        const StereoFrame ma = abs (a), mb = abs (b), mc = abs (c);
        const StereoFrame fa = bandLevelFilters[0].processFrame (ma);
        const StereoFrame fb = bandLevelFilters[1].processFrame (mb);
        const StereoFrame fc = bandLevelFilters[2].processFrame (mc);

        // The meter follows the real displacement, where bands of opposite sign cancel; the
        // limiter below works on the sum of magnitudes, which is at least as large. Bands of 3, -2
        // and 1 read 2 against 6.
        const StereoFrame e = abs (a + b + c);
        stepWith (e.left, excursionMeter.x1.left, excursionMeter.y1.left, e.left > excursionMeter.y1.left ? excursionRise : excursionFall);
        stepWith (e.right, excursionMeter.x1.right, excursionMeter.y1.right, e.right > excursionMeter.y1.right ? excursionRise : excursionFall);

        const StereoFrame sum = ma + mb + mc;
        const StereoFrame curveGain { curve.gainFor (sum.left / limit), curve.gainFor (sum.right / limit) };
        const StereoFrame attacked = attackFilter.processFrame (curveGain);
        const StereoFrame absoluteGain { curve.gainFor (sum.left / absoluteLimit), curve.gainFor (sum.right / absoluteLimit) };
        // A falling curve gain is slowed by the attack, a rising one passes at once, and the
        // absolute limit overrides both: curve 0.5, attacked 0.8 and absolute 0.7 give 0.7.
        const StereoFrame g = StereoFrame::min (StereoFrame::max (curveGain, attacked), absoluteGain);

        const auto gains = solveGain (ma, mb, mc, sum, g, fa, fb, fc, fa + fb + fc);

        auto& frame = out[i];
        StereoFrame meanApplied;

        for (size_t k = 0; k < numBands; ++k)
        {
            auto& window = bandGainMin[k];
            window.push (gains[k]);
            const StereoFrame t = bandGainAverage[k].push (window.current());

            const StereoFrame smoothed = bandGainFilters[k].processFrame (t);
            auto& follower = releaseFollowers[k];
            const OnePole::Coefficients coefficients { follower.b0, follower.b1, follower.A1 };
            const StereoFrame r { releaseStep (smoothed.left, follower.x1.left, follower.y1.left, coefficients),
                                  releaseStep (smoothed.right, follower.x1.right, follower.y1.right, coefficients) };

            frame[k] = t;
            frame[k + numBands] = r;
            // r can lie above t for a moment, because the gain filter lags behind a drop, and
            // below it during release; the reading takes the lower of the two.
            meanApplied += StereoFrame::min (t, r);
        }

        meanApplied *= 1.0 / 3.0;
        // The coefficients are picked from the state before the step: a deeper reduction shows
        // quickly, a recovery slowly.
        stepWith (meanApplied.left, reductionMeter.x1.left, reductionMeter.y1.left,
                  reductionMeter.y1.left > meanApplied.left ? reductionFall : reductionRise);
        stepWith (meanApplied.right, reductionMeter.x1.right, reductionMeter.y1.right,
                  reductionMeter.y1.right > meanApplied.right ? reductionFall : reductionRise);
    }
}

std::array<StereoFrame, FixedPitchExcursionLimiter::numBands>
    FixedPitchExcursionLimiter::solveGain (StereoFrame ma, StereoFrame mb, StereoFrame mc, StereoFrame sum, StereoFrame g,
                                           StereoFrame fa, StereoFrame fb, StereoFrame fc, StereoFrame f) noexcept
{
    std::array<StereoFrame, numBands> result { StereoFrame::broadcast (1.0), StereoFrame::broadcast (1.0), StereoFrame::broadcast (1.0) };

    // The channels decide separately, so a loud left leaves a right gain of 1 at exactly 1 and
    // spares its iterative solve.
    if (g.left != 1.0)
    {
        const auto left = GrooveLimiter::solveGain (ma.left, mb.left, mc.left, sum.left, g.left, fa.left, fb.left, fc.left, f.left);
        for (size_t k = 0; k < numBands; ++k)
            result[k].left = left[k];
    }

    if (g.right != 1.0)
    {
        const auto right = GrooveLimiter::solveGain (ma.right, mb.right, mc.right, sum.right, g.right, fa.right, fb.right, fc.right, f.right);
        for (size_t k = 0; k < numBands; ++k)
            result[k].right = right[k];
    }

    return result;
}

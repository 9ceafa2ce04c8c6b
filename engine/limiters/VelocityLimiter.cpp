/*
 * Limits a stereo block in the velocity domain and hands it back at its original scale. process
 * weights and scales the block, splits each frame into two time-aligned bands, asks
 * computeBandGains for target gains, then smooths, links and releases those gains before applying
 * them to delayed copies of the bands. prepare sizes the delays, windows and split kernel and
 * computes the coefficients, while reset puts the gain path at unity, so reset belongs after
 * prepare, as in the constructor. Filter, window and meter state carries over from frame to frame,
 * so frames must arrive in order and pass through once.
 */
#include "engine/limiters/VelocityLimiter.h"

#include "dsp/BiquadDesign.h"

#include "dsp/RiaaDesign.h"
#include "engine/limiters/LimiterTiming.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    constexpr double twoPiThousand = 6283.185307179586; // velocity of a 1 kHz sine per metre of peak excursion
    // Paired by index with releaseDivisors: entry k smooths the linked gain that release follower
    // k then tracks.
    constexpr double linkFilterHz[] { 25.641025641025642, 71.42857142857143, 333.3333333333333 };
    constexpr double releaseDivisors[] { 10.0, 2.5, 1.0 };
    constexpr double meterReleaseHz = 0.5305164769729844; // 0.3 s time constant
    // Keeps both band magnitudes above zero, because the gain split divides by each of them.
    constexpr double magnitudeFloor = 1e-10;

    StereoFrame abs (StereoFrame f) noexcept { return { std::abs (f.left), std::abs (f.right) }; }

    // One-pole that follows a falling input at once and smooths only a rising one. With y1 = 1 an
    // input of 0.5 gives 0.5 immediately; a following input of 1 gives b0 + 0.5 * b1 + 0.5 * A1, a
    // gradual recovery.
    double releaseStep (double x, double& x1, double& y1, double b0, double b1, double A1) noexcept
    {
        const double y = x < y1 ? x : b0 * x + b1 * x1 + A1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }

    StereoFrame releaseStep (StereoOnePole& follower, StereoFrame x) noexcept
    {
        return { releaseStep (x.left, follower.x1.left, follower.y1.left, follower.b0, follower.b1, follower.A1),
                 releaseStep (x.right, follower.x1.right, follower.y1.right, follower.b0, follower.b1, follower.A1) };
    }
}

VelocityLimiter::VelocityLimiter()
{
    prepare (44100.0);
    reset();
}

void VelocityLimiter::setVelocityScale (double metresPerFullScale) noexcept
{
    // A zero or non-finite scale would divide the return path by zero; keep the last usable one.
    if (metresPerFullScale > 0.0 && std::isfinite (metresPerFullScale))
        velocityScale = metresPerFullScale;
}

void VelocityLimiter::prepare (double sampleRate)
{
    rate = sampleRate;
    designRiaaStereoBiquad (cutEmphasis, 0, sampleRate, 0.0);
    designRiaaStereoBiquad (cutDeemphasis, 1, sampleRate, 0.0);

    // Each band waits for the look-ahead only, so its gain can already be coming down when a peak
    // leaves the delay.
    lowBandDelay.setDelay (lookaheadMs / 1000.0, sampleRate, 0, StereoFrame {});
    highBandDelay.setDelay (lookaheadMs / 1000.0, sampleRate, 0, StereoFrame {});
    // The minimum window is longer than the audio delay by the hold time (0.3 + 2.0 ms), so a dip
    // in gain persists after its peak has passed.
    lowGainMin.setLength ((lookaheadMs + holdMs) / 1000.0, sampleRate, StereoFrame::broadcast (1.0));
    highGainMin.setLength ((lookaheadMs + holdMs) / 1000.0, sampleRate, StereoFrame::broadcast (1.0));
    // Rounded up to whole frames: at 44100 Hz, 13.23 becomes 14.
    const auto averageLength = (std::uint32_t) std::ceil (sampleRate * lookaheadMs / 1000.0);
    lowGainAverage.setLength (averageLength);
    highGainAverage.setLength (averageLength);

    // A cutoff in cycles per sample, not Hz: at 44100 Hz the root is about 2205 and the result
    // about 0.000312, or 13.8 Hz. The root needs a rate above 20 Hz.
    const double averageHz = 0.68824 / std::sqrt ((0.05 * sampleRate) * (0.05 * sampleRate) - 1.0);
    averageFilter.copyCoefficients (designLowPassBiquad (averageHz, 0.5));

    designSplit (sampleRate);

    LimiterTiming::setCoefficients (velocityMeter, LimiterTiming::lowPassOrPassThrough (meterReleaseHz / sampleRate));
    LimiterTiming::setCoefficients (reductionMeter, LimiterTiming::lowPassOrPassThrough (meterReleaseHz / sampleRate));

    for (size_t k = 0; k < linkFilters.size(); ++k)
        linkFilters[k].copyCoefficients (designLowPassBiquad (linkFilterHz[k] / sampleRate, 0.5));

    applyAttackRelease();
}

void VelocityLimiter::designSplit (double sampleRate)
{
    // A zero-phase low-pass: the Butterworth section run forward and then backward over an impulse,
    // which squares its magnitude and cancels its phase; the high band is the aligned input minus it.
    const int b = (int) std::floor (sampleRate / splitFrequency * 2.0 * std::sqrt (2.0) + 0.5);
    // Odd, so that the kernel has a centre tap at index b. At 44100 Hz b is 19 and there are 39
    // taps; both grow with the rate.
    const int taps = 2 * b + 1;
    std::vector<double> kernel ((size_t) taps, 0.0);
    kernel[(size_t) b] = 1.0;

    auto section = designLowPassBiquad (splitFrequency / sampleRate, 0.7071067811865476);
    for (auto& tap : kernel)
        tap = section.processSample (tap);

    // Without this the tail of the forward pass would leak into the start of the backward one.
    section.reset();
    for (auto tap = kernel.rbegin(); tap != kernel.rend(); ++tap)
        *tap = section.processSample (*tap);

    // Scales the taps to a sum of 1, so a constant input lands wholly in the low band and the
    // subtraction leaves nothing in the high band.
    double sum = 0.0;
    for (auto tap : kernel)
        sum += tap;
    for (auto& tap : kernel)
        tap /= sum;

    const auto n = nextFftSize ((std::uint32_t) taps);
    splitFilter.setBlockSize (n, false);
    splitFilter.setKernel (kernel.data(), (std::uint32_t) taps, 1.0);
    // The direct path must lag by the kernel centre b plus the convolver's block n. Any other
    // length would misalign the subtraction that forms the high band.
    splitAlign.setDelay (0.0, 0.0, (std::uint32_t) b + n, StereoFrame {});

    splitHalfLength = b;
    splitBlockSize = (int) n;
}

void VelocityLimiter::setAttackRelease (double newAttackMs, double newReleaseMs, double sampleRate) noexcept
{
    attackMs = newAttackMs;
    releaseMs = newReleaseMs;
    rate = sampleRate;
    applyAttackRelease();
}

// Works from the stored times and rate, so prepare can recompute the coefficients for a new rate
// without being given the times again.
void VelocityLimiter::applyAttackRelease() noexcept
{
    LimiterTiming::setCoefficients (attackFilter, LimiterTiming::attack (attackMs, rate));

    for (size_t k = 0; k < releaseFollowers.size(); ++k)
        LimiterTiming::setCoefficients (releaseFollowers[k], LimiterTiming::release (releaseMs, rate, releaseDivisors[k]));
}

void VelocityLimiter::reset() noexcept
{
    cutEmphasis.reset (false);
    cutDeemphasis.reset (false);
    averageFilter.reset (false);
    lowBandDelay.reset (StereoFrame {});
    highBandDelay.reset (StereoFrame {});
    splitAlign.reset (StereoFrame {});
    splitFilter.clear();

    lowGainMin.fill (StereoFrame::broadcast (1.0));
    highGainMin.fill (StereoFrame::broadcast (1.0));
    lowGainAverage.reset (StereoFrame::broadcast (1.0));
    highGainAverage.reset (StereoFrame::broadcast (1.0));

    LimiterTiming::setSteadyState (attackFilter, 1.0);

    // One index serves both arrays, so linkFilters and releaseFollowers must keep the same length.
    for (size_t k = 0; k < linkFilters.size(); ++k)
    {
        LimiterTiming::setSteadyState (linkFilters[k], 1.0);
        LimiterTiming::setSteadyState (releaseFollowers[k], 1.0);
    }

    LimiterTiming::setSteadyState (reductionMeter, 1.0);
    velocityMeter.x1 = velocityMeter.y1 = 0.0;
}

// Advances the velocity meter, the attack filter and the averaging filter, so an extra call for
// the same frame changes later results.
void VelocityLimiter::computeBandGains (StereoFrame lp, StereoFrame hp, StereoFrame& gainLow, StereoFrame& gainHigh) noexcept
{
    const StereoFrame floor = StereoFrame::broadcast (magnitudeFloor);
    const StereoFrame low = StereoFrame::max (abs (lp), floor);
    const StereoFrame high = StereoFrame::max (abs (hp), floor);
    // The sum of the band magnitudes is never below the magnitude of the recombined sample, so
    // limiting the sum also bounds the sample.
    const StereoFrame sum = low + high;

    const double d = std::max (sum.left, sum.right);
    if (d >= velocityMeter.y1)
    {
        // Both states jump to the new peak, so the following fall starts from it and not from an
        // older input.
        velocityMeter.x1 = velocityMeter.y1 = d;
    }
    else
    {
        velocityMeter.processSample (d);
    }

    const StereoFrame curveGain { curve.gainFor (sum.left / limit), curve.gainFor (sum.right / limit) };
    const StereoFrame g1 = attackFilter.processFrame (curveGain);
    const StereoFrame g2 { curve.gainFor (sum.left / peakLimit), curve.gainFor (sum.right / peakLimit) };
    const StereoFrame average = averageFilter.processFrame (sum) * (1.0 / averageLimit);
    // The two channels share the mean of their average-based gains, while g1 and g2 stay separate
    // per channel.
    const double g3 = 0.5 * (curve.gainFor (average.left) + curve.gainFor (average.right));

    const StereoFrame gain = StereoFrame::min (StereoFrame::min (g1, g2), StereoFrame::broadcast (g3));

    // The high band gives way first; the low band only when removing the high band is not enough. Worked
    // per lane so that a gain of 1 gives exactly 1 and the low band keeps exactly 1 while the high band
    // can absorb the reduction (the general expressions would leave rounding residues).
    auto split = [] (double g, double l, double h, double& gl, double& gh)
    {
        if (g >= 1.0)
        {
            gl = gh = 1.0;
            return;
        }

        // With l = 0.6, h = 0.8 and g = 0.5 the target is 0.7, so gh = 0.125 and gl = 1. With g =
        // 0.25 the target 0.35 is below l, so gh = 0 and gl is about 0.583.
        const double target = g * (l + h);
        gh = std::max ((target - l) / h, 0.0);
        gl = gh > 0.0 ? 1.0 : target / l;
    };

    split (gain.left, low.left, high.left, gainLow.left, gainHigh.left);
    split (gain.right, low.right, high.right, gainLow.right, gainHigh.right);
}

void VelocityLimiter::process (StereoBlock& block) noexcept
{
    const int n = block.count;
    // Converts full scale to m/s: the default scale gives 0.1. The same factor is divided out at
    // the end, which is why it must not be zero.
    const double toVelocity = velocityScale * twoPiThousand;

    cutEmphasis.processStereoBlock (block);

    for (int i = 0; i < n; ++i)
    {
        const StereoFrame v = block.frames[i] * toVelocity;

        StereoFrame lp = splitFilter.processFrame (v);
        // The high band is what the low-pass leaves, so with both gains at 1 the bands add up to
        // the delayed input again.
        StereoFrame hp = splitAlign.processSample (v) - lp;

        StereoFrame gainLow, gainHigh;
        computeBandGains (lp, hp, gainLow, gainHigh);

        // The minimum spreads each dip over the window and the average then turns its edges into
        // ramps. Averaging first would let the dip fill in before its peak arrives.
        lowGainMin.push (gainLow);
        highGainMin.push (gainHigh);
        // A negative average would invert the band's polarity, hence the clamp at zero.
        StereoFrame gl = StereoFrame::max (lowGainAverage.push (lowGainMin.current()), StereoFrame {});
        StereoFrame gh = StereoFrame::max (highGainAverage.push (highGainMin.current()), StereoFrame {});

        // Linked across the channels: lanes are (low band, high band) from here to the minimum.
        const StereoFrame linked { std::min (gl.left, gl.right), std::min (gh.left, gh.right) };
        // A start value above any gain, so the first follower replaces it.
        StereoFrame released = StereoFrame::broadcast (1.0e300);
        for (size_t k = 0; k < linkFilters.size(); ++k)
            released = StereoFrame::min (released, releaseStep (releaseFollowers[k], linkFilters[k].processFrame (linked)));

        // The smoothed followers lag behind a sudden dip, so the unsmoothed gain stays in the
        // minimum and takes the peak; the followers then hold the recovery back.
        gl = StereoFrame::min (gl, StereoFrame::broadcast (released.left));
        gh = StereoFrame::min (gh, StereoFrame::broadcast (released.right));

        const StereoFrame reduction { std::min (gl.left, gl.right), std::min (gh.left, gh.right) };
        // Only the stored state matters here; getReductionReading returns it.
        releaseStep (reduction.left, reductionMeter.x1.left, reductionMeter.y1.left, reductionMeter.b0, reductionMeter.b1, reductionMeter.A1);
        releaseStep (reduction.right, reductionMeter.x1.right, reductionMeter.y1.right, reductionMeter.b0, reductionMeter.b1, reductionMeter.A1);

        lp = lowBandDelay.processSample (lp);
        hp = highBandDelay.processSample (hp);
        block.frames[i] = hp * gh + lp * gl;
    }

    cutDeemphasis.processStereoBlock (block);
    block.multiply (1.0 / toVelocity);
}

/*
 * Carries a stereo block through high-pass, displacement shaping, band split and mid/side
 * conversion, computes gains from the undelayed bands and applies them to the delayed ones. Six
 * gains per frame travel in plain arrays: a limiter or a unity fill writes them, applyRamp blends
 * them, and recombine takes the smaller of the two for each band. What the high-pass removes runs
 * in parallel through widthDryDelay and rejoins at the end, so band delays and dry delays must
 * have equal length.
 */
#include "engine/limiters/GrooveLimiterStage.h"

#include "dsp/BiquadDesign.h"

#include <algorithm>
#include <cmath>

GrooveLimiterStage::GrooveLimiterStage()
{
    prepare (44100.0, 1);
    reset();
}

void GrooveLimiterStage::prepare (double baseRate, int oversamplingFactor)
{
    const double rate = baseRate * oversamplingFactor;
    fixedPitchLimiter.prepare (rate);
    excursionLimiter.prepare (rate);
    widthLimiter.prepare (rate);

    // Read only after the limiters are prepared, since the look-ahead depends on the rate. The
    // fixed-pitch limiter's value stands for all three: mid and side run through the other two
    // limiters' band delays, which must match it for the dry paths to line up.
    const auto lookahead = (std::uint32_t) fixedPitchLimiter.getLatencySamples();
    excursionDryDelay.setDelay (0.0, 0.0, lookahead, StereoFrame {});
    widthDryDelay.setDelay (0.0, 0.0, lookahead, StereoFrame {});

    // 50 ms rounded to the nearest frame: 44100 Hz at factor 1 gives 2205 frames, at factor 4 it
    // gives 8820.
    const auto rampLength = (std::uint32_t) std::floor (rate * 0.05 + 0.5);
    excursionRamp.setLength (rampLength);
    widthRamp.setLength (rampLength);

    // Designed for 10 Hz at the base rate and run oversampled: the corner lies at 10 x F Hz.
    dcBlock.copyCoefficients (designHighPassBiquad (10.0 / baseRate, 0.7071067811865476));
}

void GrooveLimiterStage::reset() noexcept
{
    dcBlock.reset (false);
    fixedPitchLimiter.reset();
    excursionLimiter.reset();
    widthLimiter.reset();
    excursionDryDelay.reset (StereoFrame {});
    widthDryDelay.reset (StereoFrame {});
    settleSwitches();
}

void GrooveLimiterStage::settleSwitches() noexcept
{
    // The length does not change; the call is made because setting it puts the ramp at its target.
    excursionRamp.setLength (excursionRamp.getLength());
    widthRamp.setLength (widthRamp.getLength());
}

void GrooveLimiterStage::setExcursionScale (double metresPerFullScale) noexcept
{
    // The scales must agree: process multiplies by the fixed-pitch limiter's scale, while
    // recombine divides by that of the limiter it is given. A difference would change the level of
    // mid or side.
    fixedPitchLimiter.setExcursionScale (metresPerFullScale);
    excursionLimiter.setExcursionScale (metresPerFullScale);
    widthLimiter.setExcursionScale (metresPerFullScale);
}

void GrooveLimiterStage::applyRamp (SwitchRamp& ramp, Gains* gains, int count) noexcept
{
    // The ramp's own crossfade of 0 (dry) into 1 (wet) gives its position / length for every frame and
    // steps it exactly as it steps when it mixes audio.
    StereoBlock dry, position;
    dry.count = position.count = count;
    for (int i = 0; i < count; ++i)
    {
        dry.frames[i] = StereoFrame {};
        position.frames[i] = StereoFrame::broadcast (1.0);
    }

    ramp.process (dry, position);

    for (int i = 0; i < count; ++i)
    {
        // Both channels hold the same position, so left is enough. A gain of 0.5 at x = 0.25
        // becomes 0.125 + 0.75 = 0.875; at x = 0 every gain is 1.
        const double x = position.frames[i].left;
        for (auto& g : gains[i])
            g = g * x + (1.0 - x);
    }
}

void GrooveLimiterStage::recombine (GrooveLimiter& limiter, MonoBlock (&bands)[3], const Gains* gains, MonoBlock& out) noexcept
{
    const int n = bands[0].count;

    // The gains were computed before this in-place delay, which is what gives them their
    // look-ahead. Each limiter's delays must advance once per block, here or in
    // keepRunningAtUnity.
    for (int k = 0; k < 3; ++k)
        limiter.getBandDelay (k).process (bands[k].samples, bands[k].samples, n);

    out.count = n;
    for (int i = 0; i < n; ++i)
    {
        // Entries k and k + 3 belong to band k: with t = 0.6 and r = 0.5 the band is multiplied by
        // 0.5.
        const auto& g = gains[i];
        out.samples[i] = bands[0].samples[i] * std::min (g[0], g[3])
                       + bands[1].samples[i] * std::min (g[1], g[4])
                       + bands[2].samples[i] * std::min (g[2], g[5]);
    }

    limiter.getInverseShaper().processBlock (out.samples, out.samples, n);
    out.multiply (1.0 / limiter.getExcursionScale());
}

void GrooveLimiterStage::keepRunningAtUnity (GrooveLimiter& limiter, MonoBlock (&bands)[3]) noexcept
{
    const int n = bands[0].count;

    for (int k = 0; k < 3; ++k)
        limiter.getBandDelay (k).process (bands[k].samples, bands[k].samples, n);

    // A band times a gain of 1 is the band itself, so the sum is recombine's to the bit.
    MonoBlock sum;
    sum.count = n;
    for (int i = 0; i < n; ++i)
        sum.samples[i] = bands[0].samples[i] + bands[1].samples[i] + bands[2].samples[i];

    // The sum is dropped and only the filter's history matters, so the division by the excursion
    // scale is left out.
    limiter.getInverseShaper().processBlock (sum.samples, sum.samples, n);
}

void GrooveLimiterStage::process (StereoBlock& block) noexcept
{
    const int n = block.count;

    StereoBlock fullDry;
    fullDry.copyFrom (block);
    dcBlock.processStereoBlock (block);
    StereoBlock below;
    // The input minus its high-passed copy is what the DC block took away, so adding it back later
    // restores an unreduced signal.
    fullDry.difference (block, below);
    // Both delays run on every block, though each path uses just one of them, so either path finds
    // current contents after a switch.
    excursionDryDelay.process (fullDry);
    widthDryDelay.process (below);

    StereoBlock x;
    x.copyFrom (block);
    fixedPitchLimiter.shaper.processStereoBlock (x);
    x.multiply (fixedPitchLimiter.getExcursionScale());

    StereoBlock bands[3];
    fixedPitchLimiter.bandSplit.process (x, bands[0], bands[1], bands[2]);

    MonoBlock midBands[3], sideBands[3];
    for (int k = 0; k < 3; ++k)
    {
        midBands[k].count = sideBands[k].count = n;
        for (int i = 0; i < n; ++i)
        {
            const auto f = bands[k].frames[i];
            midBands[k].samples[i] = (f.left + f.right) * 0.5;
            sideBands[k].samples[i] = (f.left - f.right) * 0.5;
        }
    }

    if (excursionRamp.isFullyOff() && widthRamp.isFullyOff())
    {
        // The split, the band delays and the inverse shapers keep running at unity gain, so that switching
        // a limiter on crossfades into the current signal, not into the state of the last time one was on.
        keepRunningAtUnity (excursionLimiter, midBands);
        keepRunningAtUnity (widthLimiter, sideBands);

        // fullDry has already been through its delay, so the latency is the same as with a limiter
        // on.
        block.copyFrom (fullDry);
        return;
    }

    Gains widthGains[StereoBlock::capacity];
    Gains excursionGains[StereoBlock::capacity];
    const Gains unity { 1.0, 1.0, 1.0, 1.0, 1.0, 1.0 };

    // The gain arrays start uninitialised and recombine reads all six entries, so a limiter that
    // is off still needs them filled.
    if (widthRamp.isFullyOff())
    {
        std::fill (widthGains, widthGains + n, unity);
    }
    else
    {
        widthLimiter.process (sideBands[0], sideBands[1], sideBands[2], widthGains);
        applyRamp (widthRamp, widthGains, n);
    }

    if (excursionRamp.isFullyOff())
    {
        std::fill (excursionGains, excursionGains + n, unity);
    }
    else if (fixedPitch == 0.0)
    {
        excursionLimiter.process (midBands[0], midBands[1], midBands[2], excursionGains);
        applyRamp (excursionRamp, excursionGains, n);

        // Only the release gains are tied, so the side recovers no faster than the mid. This holds
        // with the width switch off too: a width gain of 1 and an excursion gain of 0.8 give 0.8.
        for (int i = 0; i < n; ++i)
            for (size_t k = 3; k < 6; ++k)
                widthGains[i][k] = std::min (widthGains[i][k], excursionGains[i][k]);
    }
    else
    {
        // Each groove wall on its own: the smaller of the two walls' gains limits both mid and side.
        FixedPitchExcursionLimiter::FrameGains wallGains[StereoBlock::capacity];
        fixedPitchLimiter.process (bands[0], bands[1], bands[2], wallGains);

        for (int i = 0; i < n; ++i)
            for (size_t k = 0; k < 6; ++k)
                excursionGains[i][k] = std::min (wallGains[i][k].left, wallGains[i][k].right);

        // Ramping before the merge below lets the excursion switch fade its hold on the side as
        // well as on the mid.
        applyRamp (excursionRamp, excursionGains, n);

        for (int i = 0; i < n; ++i)
            for (size_t k = 0; k < 6; ++k)
                widthGains[i][k] = std::min (widthGains[i][k], excursionGains[i][k]);
    }

    MonoBlock mid, side;
    recombine (excursionLimiter, midBands, excursionGains, mid);
    recombine (widthLimiter, sideBands, widthGains, side);

    // Inverts the mid/side step: left 3 and right 1 became mid 2 and side 1, which give 3 and 1
    // again.
    for (int i = 0; i < n; ++i)
        block.frames[i] = StereoFrame { mid.samples[i] + side.samples[i], mid.samples[i] - side.samples[i] };

    block.add (below);
}

/*
 * Turns wall positions into wear deviations. Each position is scaled and differenced twice into an
 * acceleration, whose short running mean m steers two paths: the energy gathered for the next
 * grain impulse, and how far the wall is pulled towards a smoothed copy of itself. Only the
 * impulses pass through the grain filter; the pull is added after it. One wall goes through
 * process, two through processPair in stretches, and both carry the same state from sample to
 * sample. Run prepare first, since it sets the window length and the filters.
 */
#include "engine/playback/StylusWear.h"

#include "dsp/BiquadDesign.h"
#include "dsp/LevelConversion.h"
#include "engine/playback/TwoLaneSections.h"

#include <algorithm>
#include <cmath>

void StylusWear::prepare (double rate)
{
    // A NaN rate fails the second test and is refused too. An unchanged rate leaves before any
    // filter or history is touched.
    if (rate == sampleRate || ! (rate > 0.0))
        return;

    sampleRate = rate;
    // Six samples at 44100 Hz, rounded to nearest: 48000 gives 6.53, hence 7. The floor of one
    // keeps the later division by averageLength valid at very low rates.
    averageLength = std::max (1, static_cast<int32_t> (std::floor (rate * 6.0 / 44100.0 + 0.5)));
    accelerationAverage.setLength (static_cast<uint32_t> (averageLength), 0.0);
    positionSmoother = designOnePoleLowPassForMovingAverage (averageLength);

    grainFilter.setSectionCount (2);
    auto lowPass = designBesselLowPassBiquad (15000.0 / rate);
    constexpr double perSecondSquared = 5.141890467449263e-10; // 1 / 44100^2
    // Scaling only the numerator applies the factor to every grain without moving the poles, and
    // saves a multiplication per sample. The position deviation bypasses this filter and so is not
    // scaled.
    lowPass.b0 *= perSecondSquared;
    lowPass.b1 *= perSecondSquared;
    lowPass.b2 *= perSecondSquared;
    grainFilter[0].copyCoefficients (lowPass);
    grainFilter[1].copyCoefficients (designHighShelfBiquad (1200.0 / rate, 0.7, decibelsToGain (-16.0)));
}

void StylusWear::reset() noexcept
{
    // The smoother, velocity and average are reseeded by the next sample. The grain counters,
    // energy and random sequence run on, so a period in progress is finished after a reset.
    firstSample = true;
    grainFilter.reset();
}

void StylusWear::grainsAndDeviations (const double* in, double* impulses, double* deviations, int n) noexcept
{
    // process without the grain filter, with the state held in locals and the per-sample constants taken
    // once (the same operations in the same order per sample). Outputs go to every second double, so
    // they land straight in the lanes of a StereoFrame array.
    const double f = sampleRate;
    // A one-sample impulse covers less time at a higher rate, so its height grows with the rate:
    // twice as high at 88200 as at 44100.
    const double rateRatio = f / 44100.0;
    const double length = averageLength;
    // Upper bound for a grain period, 10 ms: 441 at 44100 Hz, so the draws run from 0 to 440.
    const auto longest = static_cast<uint32_t> (std::floor (0.01 * f));
    const double b0 = positionSmoother.b0, b1 = positionSmoother.b1, A1 = positionSmoother.A1;

    double px = positionSmoother.x1, py = positionSmoother.y1;
    double lastPosition = previousPosition, lastVelocity = previousVelocity;
    int32_t count = grainCount, period = grainPeriod;
    double energy = grainEnergy;
    int j = 0;

    // An empty block must not read in[0]; it leaves firstSample set for the next one.
    if (firstSample && n > 0)
    {
        // Start the histories on the first sample: no velocity and no acceleration yet.
        const double y = in[0] * 5.890486225480861;
        lastPosition = y;
        px = y;
        const double denominator = 1.0 - A1;
        // The smoother's steady output for a constant input y, so the first smoothed value equals
        // that output instead of rising from zero. A pole at exactly 1 has no such value and
        // starts at 0.
        py = denominator != 0.0 ? (b0 + b1) * y / denominator : 0.0;
        lastVelocity = (y - lastPosition) * f;
        accelerationAverage.fill ((lastVelocity - lastVelocity) * f);
        firstSample = false;
    }

    for (; j < n; ++j)
    {
        const double y = in[j] * 5.890486225480861;
        const double v = (y - lastPosition) * f;
        lastPosition = y;
        const double a = (v - lastVelocity) * f;
        lastVelocity = v;

        accelerationAverage.push (a);
        const double m = accelerationAverage.getSum() / length;

        double impulse = 0.0;
        // A period of 3 takes four samples: three add energy, the fourth emits the impulse and
        // draws the next period without adding its own level. Count and period both start at 0, so
        // the very first sample draws.
        if (count < period)
        {
            double grainLevel;
            // The curve has no jumps: the square reaches 800 at m = 628 and stays there. On the
            // negative side it is 0 down to -150, 30 at -200, and capped at 1200 from -2150.
            if (m >= 0.0)
                grainLevel = m <= 628.0 ? m * m * 0.0020284798571950182 : 800.0;
            else
                grainLevel = m >= -150.0 ? 0.0 : std::min (1200.0, -90.0 - 0.6 * m);

            energy += grainLevel * grainLevel;
            ++count;
        }
        else
        {
            // The RMS level of the finished period, with the sign of amount. A drawn period of 0
            // is skipped because it would divide by zero; it emits nothing and the next sample
            // draws again.
            if (period > 0)
                impulse = std::sqrt (energy / period) * rateRatio * amount * 50.0;

            const auto draw = random.next();
            period = longest > 0 ? static_cast<int32_t> (draw % longest) : 0;
            energy = 0.0;
            count = 0;
        }

        const double smoothed = y * b0 + px * b1 + py * A1;
        px = y;
        py = smoothed;

        // k is 0.85 at m = 0 and climbs linearly to 1 at m = 80 or m = -110; beyond these it stays
        // 1, which means no pull.
        double k = 1.0;
        if (m >= 0.0 && m <= 80.0)
            k = 0.85 + 0.15 * std::abs (m) / 80.0;
        else if (m < 0.0 && m >= -110.0)
            k = 0.85 + 0.15 * std::abs (m) / 110.0;

        // With amount 1 and m = 40, k and w are 0.925, so 7.5 percent of the distance to the
        // smoothed position is taken. A negative amount makes w at least 1, which the test below
        // turns into no deviation.
        const double w = 1.0 - (1.0 - k) * amount;
        impulses[2 * j] = impulse;
        deviations[2 * j] = w < 1.0 ? (1.0 - w) * (smoothed - y) : 0.0;
    }

    // Writing the locals back lets the next block continue exactly here, so the split into blocks
    // does not show in the result.
    grainCount = count;
    grainPeriod = period;
    grainEnergy = energy;
    positionSmoother.x1 = px;
    positionSmoother.y1 = py;
    previousPosition = lastPosition;
    previousVelocity = lastVelocity;
}

void StylusWear::processPair (StylusWear& first, StylusWear& second, const double* inFirst, const double* inSecond,
                              StereoFrame* out, int n) noexcept
{
    // Both grain filters side by side.
    constexpr int stretch = 64;
    // Scratch left uninitialised: every frame used is written before it is read.
    union Scratch
    {
        Scratch() noexcept {}
        StereoFrame frames[stretch];
    } grainScratch, deviationScratch;
    StereoFrame* grains = grainScratch.frames;
    StereoFrame* deviations = deviationScratch.frames;

    for (int start = 0; start < n; start += stretch)
    {
        const int count = std::min (stretch, n - start);
        // The writer steps two doubles at a time, so starting at left or right fills only that
        // lane. This relies on the two lanes lying next to each other in StereoFrame.
        first.grainsAndDeviations (inFirst + start, &grains[0].left, &deviations[0].left, count);
        second.grainsAndDeviations (inSecond + start, &grains[0].right, &deviations[0].right, count);
        twolane::processCascades (first.grainFilter, second.grainFilter, grains, count);

        for (int j = 0; j < count; ++j)
            out[start + j] = grains[j] + deviations[j];
    }
}

// Keep the arithmetic and its order in step with grainsAndDeviations; a change to only one makes
// single and paired processing differ.
double StylusWear::process (double p) noexcept
{
    const double f = sampleRate;
    const double y = p * 5.890486225480861;

    if (firstSample)
    {
        previousPosition = y;
        positionSmoother.x1 = y;
        const double denominator = 1.0 - positionSmoother.A1;
        positionSmoother.y1 = denominator != 0.0 ? (positionSmoother.b0 + positionSmoother.b1) * y / denominator : 0.0;
    }

    const double v = (y - previousPosition) * f;
    previousPosition = y;

    // Makes the first acceleration zero. The flag is cleared only after the average is filled
    // below, since all three first-sample steps test it.
    if (firstSample)
        previousVelocity = v;

    const double a = (v - previousVelocity) * f;
    previousVelocity = v;

    if (firstSample)
    {
        accelerationAverage.fill (a);
        firstSample = false;
    }

    accelerationAverage.push (a);
    const double m = accelerationAverage.getSum() / averageLength;

    double grainLevel;
    if (m >= 0.0)
        grainLevel = m <= 628.0 ? m * m * 0.0020284798571950182 : 800.0;
    else
        grainLevel = m >= -150.0 ? 0.0 : std::min (1200.0, -90.0 - 0.6 * m);

    double impulse = 0.0;
    if (grainCount < grainPeriod)
    {
        grainEnergy += grainLevel * grainLevel;
        ++grainCount;
    }
    else
    {
        if (grainPeriod > 0)
            impulse = std::sqrt (grainEnergy / grainPeriod) * (f / 44100.0) * amount * 50.0;

        const auto longest = static_cast<uint32_t> (std::floor (0.01 * f));
        const auto draw = random.next();
        grainPeriod = longest > 0 ? static_cast<int32_t> (draw % longest) : 0;
        grainEnergy = 0.0;
        grainCount = 0;
    }

    const double smoothed = positionSmoother.processSample (y);

    double k = 1.0;
    if (m >= 0.0 && m <= 80.0)
        k = 0.85 + 0.15 * std::abs (m) / 80.0;
    else if (m < 0.0 && m >= -110.0)
        k = 0.85 + 0.15 * std::abs (m) / 110.0;

    const double w = 1.0 - (1.0 - k) * amount;
    const double deviation = w < 1.0 ? (1.0 - w) * (smoothed - y) : 0.0;

    // The filter runs on every sample, also when the impulse is 0, so that each grain can ring out
    // between impulses.
    return grainFilter.processSample (impulse) + deviation;
}

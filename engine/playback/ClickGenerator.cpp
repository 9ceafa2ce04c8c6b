/*
 * Produces sparse random clicks by sending single-sample impulses through a low-pass filter. A
 * countdown runs once per sample; when it drops below zero, fire schedules the next event,
 * redesigns the filter and returns the impulse height. An event may repeat one revolution later
 * for a drawn number of times before a new random wait begins. process serves one generator and
 * processPair two, with the same countdown rule.
 */
#include "engine/playback/ClickGenerator.h"

#include "dsp/BiquadDesign.h"
#include "dsp/LevelConversion.h"
#include "engine/playback/TwoLaneSections.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    int32_t toCountdown (double samples) noexcept
    {
        // Written as a negation so that NaN also gives 0. The upper bound matters because
        // converting an out-of-range double to an integer is undefined.
        if (! (samples > 0.0))
            return 0;
        return samples < static_cast<double> (std::numeric_limits<int32_t>::max()) ? static_cast<int32_t> (samples)
                                                                                   : std::numeric_limits<int32_t>::max();
    }
}

void ClickGenerator::prepare (double rate) noexcept
{
    if (rate > 0.0)
        sampleRate = rate;
    eventFilter = designBesselLowPassBiquad (4000.0 / sampleRate);
}

double ClickGenerator::process() noexcept
{
    double input = 0.0;

    // With amount at 0 the countdown stands still, but the filter keeps running so that the last
    // click can ring out.
    if (amount != 0.0 && --countdown < 0)
        input = fire();

    return eventFilter.processSample (input);
}

double ClickGenerator::fire() noexcept
{
    double input = 0.0;
    {
        const double f = sampleRate;
        // The floor of 1 rpm caps a revolution at 60 s.
        const double revolution = 60.0 / std::max (rpm, 1.0);

        if (repeatsLeft > 0)
        {
            countdown = toCountdown (std::floor (revolution * f + 0.5));
            --repeatsLeft;
        }
        else
        {
            const double a = amount * (type == 2 ? 0.5 : (type == 4 ? 0.75 : 1.0));
            const double u1 = random.nextBipolar();
            const double u2 = random.nextBipolar();
            // A smaller amount stretches the random part of the wait. With a = 0.5 and a mean draw
            // of 0.25 it adds 2.15 s to the revolution. The division requires a nonzero amount,
            // which both callers check.
            countdown = toCountdown (std::floor ((revolution + 4.3 / a * std::abs ((u1 + u2) * 0.5)) * f + 0.5));

            double product = 1.0;
            for (int i = 0; i < 5; ++i)
                product *= random.nextUnipolar();

            const double r1 = random.nextBipolar();
            const double r2 = random.nextBipolar();
            // With a = 0.5, a product of 0.1 and a mean of 0.25 this is floor (2.3), so two
            // repeats.
            const double repeats = std::floor (((1.0 - a) * product + std::abs ((r1 + r2) * 0.5)) * 6.0 + 0.5);
            repeatsLeft = static_cast<int32_t> (std::clamp (repeats, 0.0, 1000.0));
        }

        constexpr double logLow = 6.214608098422191;  // ln 500
        constexpr double logHigh = 8.006367567650246; // ln 3000
        // Uniform in the logarithm, so equal ratios are equally likely: a draw of 0.5 gives about
        // 1225 Hz.
        const double cutoff = std::exp (random.nextUnipolar() * (logHigh - logLow) + logLow);
        eventFilter.copyCoefficients (designBesselLowPassBiquad (cutoff / f));
        input = decibelsToGain (13.0 * random.nextUnipolar() - 6.0);
        ++eventCount;
    }

    return input;
}

void ClickGenerator::processPair (ClickGenerator& first, ClickGenerator& second, StereoFrame* out, int n) noexcept
{
    // Each generator draws only from its own source, so their events interleave freely.
    const bool firstRuns = first.amount != 0.0, secondRuns = second.amount != 0.0;
    twolane::processEventPair (first.eventFilter, second.eventFilter, out, n, [&] (int, double& left, double& right) {
        bool fired = false;
        if (firstRuns && --first.countdown < 0)
        {
            left = first.fire();
            fired = true;
        }
        if (secondRuns && --second.countdown < 0)
        {
            right = second.fire();
            fired = true;
        }
        // Reports that at least one filter was redesigned during this sample.
        return fired;
    });
}

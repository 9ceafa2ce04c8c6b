/*
 * Makes impulse noise at random times. Each generator runs a countdown; when it expires, fire
 * draws the wait until the next event, redesigns eventFilter and returns one impulse, which the
 * filter spreads over the following samples. process does this for one generator and processPair
 * for two, both through fire. prepare has to supply the rate first, because waits and cutoffs are
 * worked out from sampleRate.
 */
#include "engine/playback/CrackleGenerator.h"

#include "dsp/BiquadDesign.h"
#include "dsp/LevelConversion.h"
#include "engine/playback/TwoLaneSections.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr double pi = 3.141592653589793;
    constexpr double largestOffset = 5.9999999999999995e-05;

    struct Mixture
    {
        double scales[3];
        double means[3];
        double w0[2];
        double w1[2];
    };

    // Any type other than 2 and 4 falls back to club. The third weight is not stored: it is what
    // the first two leave over.
    const Mixture& mixtureFor (int32_t type) noexcept
    {
        static const Mixture hifi { { 5.0, 5.0, 5.0 }, { -69.0, -59.0, -47.0 },
                                    { 0.7241379310344828, 0.13793103448275862 }, { 0.625, 0.1875 } };
        static const Mixture club { { 3.0, 2.4, 2.8 }, { -62.2, -55.0, -49.0 },
                                    { 0.8666666666666667, 0.06666666666666667 }, { 0.5344827586206896, 0.23275862068965517 } };
        static const Mixture midfi { { 4.0, 3.7, 3.9 }, { -65.6, -57.0, -48.0 },
                                     { 0.7954022988505747, 0.10229885057471264 }, { 0.5797413793103448, 0.21012931034482757 } };
        return type == 2 ? hifi : (type == 4 ? midfi : club);
    }

    double baseRateFor (int32_t type) noexcept
    {
        return type == 2 ? 51.6 : (type == 4 ? 90.5 : 129.4);
    }
}

// A rate of zero or less keeps the previous sampleRate. The 15 kHz design serves only until the
// first event replaces it.
void CrackleGenerator::prepare (double rate) noexcept
{
    if (rate > 0.0)
        sampleRate = rate;
    eventFilter = designBesselLowPassBiquad (15000.0 / sampleRate);
}

double CrackleGenerator::process (double offset, double radius) noexcept
{
    double input = 0.0;

    if (--countdown < 0)
        input = fire (offset, radius);

    return eventFilter.processSample (input);
}

double CrackleGenerator::fire (double offset, double radius) noexcept
{
    double input = 0.0;
    {
        const double f = sampleRate;
        const double h = std::min (std::abs (offset), largestOffset);
        // Full amount at offset 0, falling linearly to 55 % once the offset reaches 60 micrometres
        // in either direction.
        const double e = amount * ((1.0 - h / largestOffset) * 0.45 + 0.55);

        const double l = std::clamp (radius, 0.05, 0.15);
        const double o = l / 0.134 * rpm / 33.333333333333336;
        const double base = baseRateFor (type);
        // Events per second. With o = 1, e = 0.1 and base = 51.6 this is 0.05 * 516 + 51.6 = 77.4,
        // a mean wait of about 570 samples at 44.1 kHz.
        const double lambda = std::max (0.2, (o * e - 0.05) * base * 10.0 + base);

        // A draw of exactly 0 would give ln 0: the next event then follows on the next sample.
        const double u = random.nextUnipolar();
        const double spacing = u > 0.0 ? std::floor (std::log (u) * (-1.0 / lambda) * f) : 0.0;
        // The range check precedes the cast because converting a double that does not fit int32_t
        // is undefined.
        countdown = spacing < static_cast<double> (std::numeric_limits<int32_t>::max())
                        ? static_cast<int32_t> (std::max (0.0, spacing))
                        : std::numeric_limits<int32_t>::max();

        // Weighted pick of a duration in samples at 96 kHz. The bounds are running sums, so 5 is
        // chosen for 79788 of the 166971 values, plus those above 161969.
        const auto w = random.next() % 166971u;
        double duration96k;
        if (w < 79788u)        duration96k = 5.0;
        else if (w < 129268u)  duration96k = 7.0;
        else if (w < 135468u)  duration96k = 9.0;
        else if (w < 141668u)  duration96k = 10.0;
        else if (w < 147868u)  duration96k = 11.0;
        else if (w < 156836u)  duration96k = 12.0;
        else if (w < 157789u)  duration96k = 30.0;
        else if (w <= 161969u) duration96k = 50.0;
        else                   duration96k = 5.0;

        const double d = duration96k / 96000.0 * f;
        const double cutoff = (0.5 + 0.5 * random.nextUnipolar()) * f / (d * std::sqrt (3.0));
        eventFilter.copyCoefficients (designBesselLowPassBiquad (cutoff / f));
        // Longer events get a larger impulse: 5 samples at 96 kHz are d = 2.3 at 44.1 kHz, a gain
        // of about 0.905.
        eventGain = d * std::exp (pi * std::sqrt (3.0) / 6.0) / (2.0 * pi);

        input = decibelsToGain (eventLevel (e)) * eventGain;
        ++eventCount;
    }

    return input;
}

void CrackleGenerator::processPair (CrackleGenerator& first, CrackleGenerator& second, const double* offset,
                                    const double* radius, StereoFrame* out, int n) noexcept
{
    // Each generator draws only from its own sources, so their events interleave freely.
    twolane::processEventPair (first.eventFilter, second.eventFilter, out, n, [&] (int i, double& left, double& right) {
        bool fired = false;
        if (--first.countdown < 0)
        {
            left = first.fire (offset[i], radius[i]);
            fired = true;
        }
        if (--second.countdown < 0)
        {
            right = second.fire (offset[i], radius[i]);
            fired = true;
        }
        return fired;
    });
}

double CrackleGenerator::eventLevel (double e) noexcept
{
    const auto& mixture = mixtureFor (type);
    // The weights slide from w0 at e = 0 to w1 at e = 1. For type 2 the loudest component's share
    // rises from about 0.14 to 0.19.
    const double p1 = (1.0 - e) * mixture.w0[0] + e * mixture.w1[0];
    const double p2 = (1.0 - e) * mixture.w0[1] + e * mixture.w1[1];

    const double u = random.nextUnipolar();
    const int component = u < p1 ? 0 : (u < p1 + p2 ? 1 : 2);

    double z;
    if (hasSpare)
    {
        z = spareNormal;
        hasSpare = false;
    }
    else
    {
        // Polar method: points are drawn until one lies inside the unit circle, without the
        // centre, where log (q) / q fails. Each accepted point yields two normals, and the second
        // waits for the next call.
        double s1, s2, q;
        do
        {
            s1 = 2.0 * normalRandom.nextUnipolar() - 1.0;
            s2 = 2.0 * normalRandom.nextUnipolar() - 1.0;
            q = s1 * s1 + s2 * s2;
        } while (! (q > 0.0 && q <= 1.0));

        const double factor = std::sqrt (-2.0 * std::log (q) / q);
        z = factor * s2;
        spareNormal = factor * s1;
        hasSpare = true;
    }

    return mixture.scales[component] * z + mixture.means[component];
}

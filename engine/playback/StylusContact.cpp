#include "engine/playback/StylusContact.h"

#include "dsp/BiquadDesign.h"
#include "engine/playback/TwoLaneSections.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double pi = 3.141592653589793;
    constexpr double referenceRpm = 33.333333333333336;
}

StylusContact::StylusContact()
{
    section.b0 = 0.0; // silent until designed
}

void StylusContact::configure (int32_t pickupType, double rate, double newRpm) noexcept
{
    type = pickupType;
    if (rate > 0.0 && std::isfinite (rate))
        sampleRate = rate;
    if (newRpm > 0.0 && std::isfinite (newRpm))
        rpm = newRpm;
    design();
}

void StylusContact::design() noexcept
{
    const double rate = sampleRate;
    const double r = std::max (radius, 0.048); // inner radii count as the innermost groove

    if (type == 2 || type == 3)
    {
        const double u = r / 0.13 * rpm / referenceRpm;
        double q;

        if (type == 3)
        {
            const double f = (38.105 * u * u - 18.39 * u + 5.869) * 1000.0 + 500.0;
            const double w = pi * f / rate;
            q = std::sqrt (w * w + 6.0) / w / 1.05;
        }
        else
        {
            const double w = 109955.74287564275 / rate;
            q = std::sqrt (w * w + 6.0) / w / u;
        }

        // At fast grooves (78 rpm near the rim) at low rates q drops below 1 and asin (1 / sqrt q) has
        // no value: the shelf then stays at its flattest form.
        if (! (q >= 1.0))
            q = 1.0;

        const double rq = std::sqrt (q);
        const double z = 2.0 * std::asin (1.0 / rq);
        const auto shelf = designHighShelfBiquad (z / (2.0 * pi), 2.0 * std::sqrt (3.0) / std::sqrt ((q + 1.0) * rq * z * z + 24.0), 1.0 / q);

        section.b0 = shelf.b0;
        section.b1 = shelf.b1;
        section.b2 = shelf.b2;
        section.b3 = 0.0;
        section.A1 = shelf.A1;
        section.A2 = shelf.A2;
        section.A3 = 0.0;
        return;
    }

    if (type == 4)
    {
        const double v = r * 100.0 * rpm / referenceRpm;
        const double t = std::pow (21.113230253851405, 0.8136696501220504);
        const double h = v < t ? 852.546 * std::pow (std::max (v, 0.0), 1.229)
                               : (v - t) / (13.2 - t) * 11000.0 + 18000.0;

        // First-order low-pass at h (stored feedback negated), pass-through at or above half the rate.
        double c0 = 1.0, c1 = 0.0, cA = 0.0;
        if (h / rate < 0.5)
        {
            const double k = 1.0 / std::tan (pi * h / rate);
            c0 = c1 = 1.0 / (1.0 + k);
            cA = -(1.0 - k) / (1.0 + k);
        }

        const auto lp = designLowPassBiquad (1.3 * h / rate, 0.7071067811865476);

        // (c0 + c1 z^-1)(b0 + b1 z^-1 + b2 z^-2); the denominators multiply with true signs.
        section.b0 = c0 * lp.b0;
        section.b1 = c0 * lp.b1 + c1 * lp.b0;
        section.b2 = c0 * lp.b2 + c1 * lp.b1;
        section.b3 = c1 * lp.b2;

        const double a1 = -cA, d1 = -lp.A1, d2 = -lp.A2;
        section.A1 = -(d1 + a1);
        section.A2 = -(d2 + a1 * d1);
        section.A3 = -(a1 * d2);
    }
}

StereoFrame StylusContact::process (StereoFrame walls, double newRadius) noexcept
{
    if (std::abs (newRadius - radius) >= 0.0001)
    {
        radius = newRadius;
        design();
    }

    return section.processFrame (walls);
}

void StylusContact::processBlock (StereoFrame* walls, const double* newRadius, int n) noexcept
{
    // Runs between re-designs go through the section as one stretch.
    int start = 0;
    for (int i = 0; i < n; ++i)
    {
        if (std::abs (newRadius[i] - radius) >= 0.0001)
        {
            twolane::processThirdOrder (section, walls + start, i - start);
            start = i;
            radius = newRadius[i];
            design();
        }
    }
    twolane::processThirdOrder (section, walls + start, n - start);
}

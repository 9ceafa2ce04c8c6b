#include "engine/limiters/LimiterCurve.h"

#include <cmath>

namespace
{
    // f (h) = h + c5 h^5 + c7 h^7 + c9 h^9 + c11 h^11 with f (H) = 1, f' (H) = 0, H = kneeSpan; the numerators
    // make the polynomial's value and first derivatives meet the ceiling smoothly.
    const double kneeC5 = -3.609375 / std::pow (LimiterCurve::kneeSpan, 5);
    const double kneeC7 = 5.15625 / std::pow (LimiterCurve::kneeSpan, 7);
    const double kneeC9 = -3.0078125 / std::pow (LimiterCurve::kneeSpan, 9);
    const double kneeC11 = 0.65625 / std::pow (LimiterCurve::kneeSpan, 11);
}

LimiterCurve::LimiterCurve (double newCeiling, double newThresholdRatio) noexcept
    : thresholdRatio (newThresholdRatio)
{
    setCeiling (newCeiling);
}

void LimiterCurve::setCeiling (double newCeiling) noexcept
{
    ceiling = newCeiling;
    threshold = ceiling * thresholdRatio;
    kneeWidth = ceiling - threshold;
    kneeEnd = threshold + kneeSpan * kneeWidth;
}

double LimiterCurve::knee (double h) noexcept
{
    const double h2 = h * h;
    const double h4 = h2 * h2;
    return h + h4 * h * (kneeC5 + h2 * (kneeC7 + h2 * (kneeC9 + h2 * kneeC11)));
}

double LimiterCurve::gainFor (double x) const noexcept
{
    const double magnitude = std::abs (x);

    if (magnitude < threshold)
        return 1.0;

    if (magnitude > kneeEnd)
        return ceiling / magnitude;

    if (std::isnan (magnitude))
        return 1.0; // a NaN must not poison the gain smoothers that follow

    const double start = x > 0.0 ? threshold : -threshold;
    const double h = (x - start) / kneeWidth;
    return (start + kneeWidth * knee (h)) / x;
}

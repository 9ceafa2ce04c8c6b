#include "ui/HeatScale.h"

#include <cmath>

juce::Colour HeatScale::colourAt (float v) const noexcept
{
    if (std::isnan (v) || v < t0)
        return low;
    // v >= t0 here, so with t0 == t1 this branch is never taken and nothing divides by zero.
    if (v < t1)
        return low.interpolatedWith (mid, (v - t0) / (t1 - t0));
    if (v <= t3)
        return mid;
    if (v < t4)
        return mid.interpolatedWith (high, (v - t3) / (t4 - t3));
    return high;
}

/*
 * Turns limits for groove width, land and excursion into five ascending thresholds and three
 * colours. No state is kept between calls. Only the width scale rounds to 10 um steps, down for
 * the lower thresholds and up for the upper ones; the others use the limit itself or a multiple of
 * it.
 */
#include "inspection/MicroscopeHeatScales.h"

#include "ui/Palette.h"

#include <cmath>

namespace
{
    /** Metres in tens of micrometres, rounded to 1e-9 first: 70 um is 7.000000000000001 in doubles, whose
        ceiling would be 8. */
    double inTensOfMicrometres (double metres)
    {
        return std::round (metres * 1000000.0 * 0.1 * 1e9) / 1e9;
    }

    float floorStep (double metres) { return (float) (std::floor (inTensOfMicrometres (metres)) / 100000.0); }
    float ceilStep (double metres) { return (float) (std::ceil (inTensOfMicrometres (metres)) / 100000.0); }

    HeatScale make (float t0, float t1, float t2, float t3, float t4, juce::Colour low, juce::Colour mid, juce::Colour high)
    {
        HeatScale s;
        s.t0 = t0;
        s.t1 = t1;
        s.t2 = t2;
        s.t3 = t3;
        s.t4 = t4;
        s.low = low;
        s.mid = mid;
        s.high = high;
        return s;
    }
}

HeatScale MicroscopeHeatScales::width (double minWidth, double nominalWidth, double maxWidth)
{
    // A nominal width of 65 um is 6.5 steps and gives 6e-5 and 7e-5 with the midpoint 6.5e-5;
    // exactly 70 um makes all three 7e-5.
    const float t1 = floorStep (nominalWidth), t3 = ceilStep (nominalWidth);
    return make (floorStep (minWidth), t1, (t1 + t3) / 2.0f, t3, ceilStep (maxWidth), Palette::rangePeach, Palette::nearBlack, Palette::rangeBlue);
}

HeatScale MicroscopeHeatScales::land (double minLand)
{
    // The floor of 1e-5 decides up to a minimum land of 5e-6: 2e-6 gives 1e-5, while 8e-6 gives
    // 1.6e-5.
    const auto m = (float) std::max (1e-5, 2.0 * minLand);
    return make ((float) minLand, m, m, m, m, Palette::rangePink, Palette::nearBlack, Palette::nearBlack);
}

HeatScale MicroscopeHeatScales::excursion (double maxExcursion)
{
    const auto a = (float) (maxExcursion * 0.5);
    return make (0.0f, a, a, a, (float) maxExcursion, Palette::nearBlack, Palette::nearBlack, juce::Colour (0xffb98ffe));
}

HeatScale MicroscopeHeatScales::defaultWidth()
{
    // Not rounded to steps, so the three middle thresholds coincide at 65 um.
    return make (2e-5f, 6.5e-5f, 6.5e-5f, 6.5e-5f, 1.5e-4f, Palette::rangePeach, Palette::nearBlack, Palette::rangeBlue);
}

HeatScale MicroscopeHeatScales::defaultLand()
{
    return make (5e-6f, 1e-5f, 1e-5f, 1e-5f, 1e-5f, Palette::rangePink, Palette::nearBlack, Palette::nearBlack);
}

HeatScale MicroscopeHeatScales::defaultExcursion()
{
    return {};
}

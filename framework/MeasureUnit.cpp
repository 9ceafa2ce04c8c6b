/*
 * Converts quantities between metric and imperial units and formats them as text. measureUnitInfo
 * is the one table of labels, factors and offsets, and the other conversions look their numbers up
 * there. formatDistance scales SI values first and then hands over to formatUnitValue.
 */
#include "framework/MeasureUnit.h"

#include "framework/NumberText.h"

#include <cmath>

double measureUnitInfo (int kind, juce::String& metricLabel, juce::String& imperialLabel, double& factor, double& offset)
{
    // Only the temperature case changes this; the other kinds are purely proportional.
    offset = 0.0;
    switch (kind)
    {
        case centimetres:          metricLabel = "cm";   imperialLabel = "inch";    factor = 1.0 / 2.54; break;
        case millimetres:          metricLabel = "mm";   imperialLabel = "inch";    factor = 1.0 / 25.4; break;
        case micrometres:          metricLabel = juce::CharPointer_UTF8 ("\xce\xbcm"); imperialLabel = "mil"; factor = 1.0 / 25.4; break;
        // 10 lines per mm are 254 per inch, shown in hundreds as 2.54.
        case linesPerMillimetre:   metricLabel = "R/mm"; imperialLabel = "LPIx100"; factor = 0.254; break;
        case centimetresPerSecond: metricLabel = "cm/s"; imperialLabel = "IPS";     factor = 1.0 / 2.54; break;
        case degreesCelsius:
            metricLabel = juce::CharPointer_UTF8 ("\xc2\xb0" "C");
            imperialLabel = juce::CharPointer_UTF8 ("\xc2\xb0" "F");
            factor = 1.8;
            // 100 degrees Celsius give 1.8 * 100 + 32 = 212.
            offset = 32.0;
            break;
        default:                   metricLabel = {};     imperialLabel = {};        factor = 1.0; break;
    }
    return factor;
}

juce::String unitLabel (int kind, bool imperial)
{
    juce::String metric, imperialLabel;
    double factor = 1.0, offset = 0.0;
    measureUnitInfo (kind, metric, imperialLabel, factor, offset);
    return imperial ? imperialLabel : metric;
}

double toImperialUnits (double x, int kind)
{
    juce::String metric, imperial;
    double factor = 1.0, offset = 0.0;
    measureUnitInfo (kind, metric, imperial, factor, offset);
    return factor * x + offset;
}

double fromImperialUnits (double x, int kind)
{
    juce::String metric, imperial;
    double factor = 1.0, offset = 0.0;
    measureUnitInfo (kind, metric, imperial, factor, offset);
    return (x - offset) / factor;
}

int imperialDecimals (int kind, int decimals)
{
    // Covers millimetres to centimetres per second; centimetres and degrees keep their decimals.
    // Micrometres with 0 decimals get 2, since a mil is 25.4 micrometres and whole mils would be
    // much coarser.
    if (kind >= 1 && kind <= 4)
        return (kind == micrometres && decimals == 0) ? 2 : decimals + 1;
    return decimals;
}

double roundInImperialUnits (double x, int kind, int decimals)
{
    const int d = imperialDecimals (kind, decimals);
    const double scale = std::pow (10.0, d);
    // 10 mm with 1 decimal is 0.3937 inch, rounded at 2 decimals to 0.39, which returns as 9.906
    // mm. Halves round upwards.
    const double y = std::floor (scale * toImperialUnits (x, kind) + 0.5) / scale;
    return fromImperialUnits (y, kind);
}

juce::String formatUnitValue (double x, int kind, int decimals, bool imperial, bool withUnit)
{
    if (imperial)
    {
        // The value is converted before the decimals are chosen, so rounding happens in the unit
        // shown.
        x = toImperialUnits (x, kind);
        decimals = imperialDecimals (kind, decimals);
    }

    juce::String t;
    if (decimals != 0)
    {
        t = NumberText::fixed (x, decimals);
        const auto zero = NumberText::fixed (0.0, decimals);
        // A small negative such as -0.001 prints as "-0.00" at 2 decimals; the sign is dropped.
        if (t == "-" + zero)
            t = zero;
    }
    else
    {
        t = NumberText::rounded (x);
    }

    if (withUnit)
        t << " " << unitLabel (kind, imperial);
    return t;
}

juce::String formatDistance (double x, int kind, int decimals, bool imperial, bool withUnit)
{
    switch (kind)
    {
        // 0.025 m becomes 2.5 cm or 25 mm. Kinds without a case here pass through unscaled.
        case centimetres:
        case centimetresPerSecond: x *= 100.0; break;
        case millimetres:          x *= 1000.0; break;
        case micrometres:          x *= 1000000.0; break;
        default: break;
    }
    return formatUnitValue (x, kind, decimals, imperial, withUnit);
}

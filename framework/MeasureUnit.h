#pragma once

#include <juce_core/juce_core.h>

/** The kind of a physical quantity that can be shown in metric or imperial units.
    Conversion: imperial = factor * metric + offset. Plain values are kept in the metric unit. */
enum MeasureUnit : int
{
    centimetres = 0,          ///< "cm" / "inch"
    millimetres = 1,          ///< "mm" / "inch"
    micrometres = 2,          ///< "μm" / "mil"
    linesPerMillimetre = 3,   ///< "R/mm" / "LPIx100"
    centimetresPerSecond = 4, ///< "cm/s" / "IPS"
    degreesCelsius = 5        ///< "°C" / "°F"
};

// All functions below are pure and may be called from any thread; the string results allocate.

/** Fills the labels, factor and offset of a kind (empty labels, factor 1, offset 0 for an unknown kind);
    returns the factor. */
double measureUnitInfo (int kind, juce::String& metricLabel, juce::String& imperialLabel, double& factor, double& offset);
juce::String unitLabel (int kind, bool imperial);
double toImperialUnits (double x, int kind);
double fromImperialUnits (double x, int kind);
/** Decimals shown in imperial units: one more for kinds 1 to 4 (2 for micrometres with 0 decimals). */
int imperialDecimals (int kind, int decimals);
/** Rounds x (metric) on the imperial grid of imperialDecimals and returns it in metric units. */
double roundInImperialUnits (double x, int kind, int decimals);
/** x (metric) as text, converted to imperial when asked, with the unit label when asked; never "-0.00". */
juce::String formatUnitValue (double x, int kind, int decimals, bool imperial, bool withUnit);
/** formatUnitValue of an SI value (metres, metres per second) scaled into the kind's metric unit. */
juce::String formatDistance (double x, int kind, int decimals, bool imperial, bool withUnit);

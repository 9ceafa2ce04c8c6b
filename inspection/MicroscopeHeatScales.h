#pragma once

#include "ui/HeatScale.h"

/** The heat scales of the disc statistics' channels that the microscope owns (excursion, width, land; the
    velocity channel uses the palette's velocity scale). Values in metres. Any thread. */
namespace MicroscopeHeatScales
{
    /** Width: thresholds in 10 um steps, floor (min), floor (nominal), their midpoint, ceil (nominal),
        ceil (max); colours range peach, near black, range blue. */
    HeatScale width (double minWidth, double nominalWidth, double maxWidth);

    /** Land: min, then four times max (1e-5, 2 x min); colours range pink, near black, near black. */
    HeatScale land (double minLand);

    /** Excursion: 0, three times max / 2, max; colours near black, near black, lilac (0xffb98ffe). */
    HeatScale excursion (double maxExcursion);

    /** The scales before any setter: width (2e-5, 6.5e-5 three times, 1.5e-4), land (5e-6, 1e-5 four
        times); the excursion scale is a new HeatScale. */
    HeatScale defaultWidth();
    HeatScale defaultLand();
    HeatScale defaultExcursion();
}

#pragma once

#include "engine/PickupType.h"

/** The geometry of a pivoted tonearm: effective length (pivot to stylus tip) and overhang in metres,
    offset angle of the headshell in degrees. */
struct TonearmGeometry
{
    double armLength = 0.22;
    double overhang = 0.01;
    double offsetDegrees = 20.0;
};

/** Tracking error in degrees of an arm at a groove radius (metres; radii below 0.048 m count as 0.048 m),
    clamped to -6 .. 6 degrees. Pure; any thread. */
double trackingErrorDegrees (double armLength, double overhang, double offsetDegrees, double radius) noexcept;

/** The arm geometries of the three playback pickups. Pure; any thread. */
TonearmGeometry tonearmGeometryHifi() noexcept;
TonearmGeometry tonearmGeometryClub() noexcept;
TonearmGeometry tonearmGeometryMidfi() noexcept;

/** The geometry of a playback pickup type; the Club arm for any type that is not a playback pickup. */
TonearmGeometry tonearmGeometryFor (PickupType type) noexcept;

/** The tracking error in degrees of the arm of pickup type 2, 3 or 4 at a radius in metres; 0 for the lathe
    monitor types. Used by the editor to draw the error across the disc. Pure; any thread. */
double pickupTrackingErrorAt (PickupType type, double radius) noexcept;

#pragma once

/** The geometry and gain settings of one disc side's planner, in SI units (lengths in metres). */
struct PlannerSettings
{
    double outerRadius = 0.146;
    double innerRadius = 0.06;
    double rpm = 33.333333333333336;
    double initialGrooveWidth = 6e-5;
    double minimalGrooveWidth = 3e-5;
    double land = 2e-5;
    double markerPitch = 1e-3;          ///< m per revolution inside track markers
    double markerLength = 1.0;          ///< s
    double fixedPitch = 0.0;            ///< m per revolution, 0 = variable pitch
    double dynamicLandAmount = 0.0;     ///< -1 to 1; positive narrows the land where the walls leave room
    double lookaheadRevolutions = 0.5;
    double lateralGain = 1.0;           ///< the lathe gain
    double verticalGain = 1.0;          ///< the lathe width fraction
    double excursionScale = 1.1140846016432676e-5; ///< m per signal unit (7 cm/s at 1 kHz)
    double lateralPreview = 1.0;        ///< trim pair applied to the excursions in the placement
    double verticalPreview = 1.0;

    bool operator== (const PlannerSettings& o) const noexcept
    {
        return outerRadius == o.outerRadius && innerRadius == o.innerRadius && rpm == o.rpm
            && initialGrooveWidth == o.initialGrooveWidth && minimalGrooveWidth == o.minimalGrooveWidth
            && land == o.land && markerPitch == o.markerPitch && markerLength == o.markerLength
            && fixedPitch == o.fixedPitch && dynamicLandAmount == o.dynamicLandAmount
            && lookaheadRevolutions == o.lookaheadRevolutions && lateralGain == o.lateralGain
            && verticalGain == o.verticalGain && excursionScale == o.excursionScale
            && lateralPreview == o.lateralPreview && verticalPreview == o.verticalPreview;
    }

    bool operator!= (const PlannerSettings& o) const noexcept { return ! operator== (o); }
};

/** The excursion limits the placement assumes while the lathe's processors are active. */
struct PlannerClamps
{
    bool processorActive = true;
    bool lateralOn = false;
    double lateral = 0.0;   ///< m
    bool verticalOn = false;
    double vertical = 0.0;  ///< m
    bool velocityOn = false;
    double velocity = 0.0;  ///< m/s
};

#pragma once

#include "product/SideStatistics.h"

class CoarsePlacementModel;
class ParamList;
struct DiscSide;

/** The measured output levels of one disc side (SideLevelHistory::getPeakAndRms): linear, per channel,
    0 where nothing was measured. */
struct SideLevelSummary
{
    double peakLeft = 0.0;
    double peakRight = 0.0;
    double rmsLeft = 0.0;
    double rmsRight = 0.0;
};

/** The display texts of one disc side for the inspection page and the report: disc and lathe settings,
    track marks and lengths, predicted consumption, hotspots for test cuts, calibration and levels.

    sideIndex:  the side's place in the project (0 = "A"); -1 for a project without sides, which gets no
                "disc_side".
    side:       the side's span, markers and normalised values by parameter index (for a project without
                sides, a record filled from the live parameters and timeline).
    parameters: the product's parameter table; it only converts the side's values into plain values and
                texts (its own current values are not read).
    model:      the side's model computed from its planner's latest levels (SidePlanner::computeModelNow).
                A model that was not computed gives no consumption, no marker diameters and no hotspots.
    levels:     the side's level summary.

    Keys whose value cannot be computed are left out. Message thread; takes no lock; allocates. */
SideStatistics computeSideStatistics (int sideIndex,
                                      const DiscSide& side,
                                      const ParamList& parameters,
                                      const CoarsePlacementModel& model,
                                      const SideLevelSummary& levels);

/** "A" to "Z", then "AA", "AB", ... */
juce::String discSideName (int sideIndex);

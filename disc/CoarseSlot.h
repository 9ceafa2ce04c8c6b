#pragma once

/** One slot (1/195 s of side time) of a disc side's coarse groove model. Lengths in metres. */
struct CoarseSlot
{
    double radius = 0.0;        ///< groove centre radius
    double minusHalfWidth = 0.0; ///< minus half the groove width (negative)
    double lateralMin = 0.0;    ///< lateral excursion extremes of the slot, scaled by the planner's gains
    double lateralMax = 0.0;
    double verticalMin = 0.0;   ///< vertical excursion extremes of the slot
    double verticalMax = 0.0;
    double velocity = 0.0;      ///< largest lateral plus vertical rise per second, m/s
};

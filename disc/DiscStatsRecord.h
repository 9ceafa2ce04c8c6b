#pragma once

#include <algorithm>
#include <cmath>

/** One slot of a disc side's coarse model (195 per second of side time) as the disc statistics show it:
    groove centre radius, lateral excursion towards the centre and towards the rim (signed), groove width
    with its widening by vertical modulation, groove velocity and the land to the neighbouring revolution.
    Metres and metres per second. Plain data, filled by the product editor, read by the inspection page, the
    microscope and the statistics ribbon. */
struct DiscStatsRecord
{
    /** `land` of a slot without a neighbouring revolution. */
    static constexpr double noLand = -1.0;

    double radius = 0.0;
    double excursionInner = 0.0;
    double excursionOuter = 0.0;
    double width = 0.0;
    double velocity = 0.0;
    double land = noLand;

    /** The larger of the two excursions' magnitudes: what the readers show as the slot's excursion. */
    double largestExcursion() const noexcept { return std::max (std::abs (excursionInner), std::abs (excursionOuter)); }

    bool hasLand() const noexcept { return land != noLand; }
};

/*
 * Turns the measured levels of a side into a groove layout, from the outer radius inwards. The
 * levels are first scaled to excursions; then the groove is placed either at a fixed pitch or with
 * a spacing that follows the modulation of neighbouring turns. The steps hand results to each
 * other through the slots array, so their order in compute matters: radii need half widths, and
 * both need excursions. The hotspots are then read from the finished slots, while the segment
 * summary comes from the store alone.
 */
#include "disc/CoarsePlacementModel.h"

#include "disc/LevelSlotStore.h"
#include "disc/SidePlanner.h"

#include "dsp/Biquad.h"
#include "dsp/BiquadDesign.h"
#include "dsp/MovingSum.h"
#include "dsp/SlidingMax.h"

#include <algorithm>
#include <cmath>

namespace
{
    // the wall-reach neighbourhood of the dynamic land: floor (0.08 s x 195)
    constexpr std::int32_t landNeighbourhood = 15;

    // Keeps the sign: with a limit of 2, -3 becomes -2 and -1 stays -1.
    double clampMagnitude (double v, double limit) noexcept
    {
        return std::abs (v) > limit ? std::copysign (limit, v) : v;
    }

    // Values that round to the same multiple become equal, so differences far below the step
    // mostly disappear: 2.34e-7 with a step of 1e-7 gives 2e-7.
    double roundToMultiple (double v, double step) noexcept
    {
        return std::round (v / step) * step; // half away from zero
    }
}

CoarseSlot CoarsePlacementModel::slotOrExtrapolated (std::int32_t i, double grooveWidth, double land, double outerRadiusToUse) const noexcept
{
    if (i >= 0 && i < slotCount)
        return slots[(size_t) i];

    CoarseSlot s;
    s.minusHalfWidth = -grooveWidth * 0.5;

    if (slotCount == 0)
    {
        s.radius = outerRadiusToUse;
    }
    else if (i < 0)
    {
        // At 33 1/3 rpm a turn lasts 1.8 s, which is 351 slots at 195 per second, so slot -351
        // lies one groove width plus one land outside the outer radius. A zero rpm falls back to
        // one slot per turn instead of dividing by zero.
        const auto slotsPerTurn = rpm > 0.0 ? 60.0 / rpm * SidePlanner::slotsPerSecond : 1.0;
        s.radius = outerRadiusToUse - (double) i / slotsPerTurn * (grooveWidth + land);
    }
    else
    {
        // Only radius and width carry on past the end; the excursions stay zero, as for silence.
        s.radius = slots[(size_t) slotCount - 1].radius;
        s.minusHalfWidth = slots[(size_t) slotCount - 1].minusHalfWidth;
    }

    return s;
}

double CoarsePlacementModel::getConsumption() const noexcept
{
    if (! computed || slotCount <= 0 || outerRadius == innerRadius)
        return 0.0;

    // With radii of 146.3 mm outside and 53.2 mm inside, a side ending at 99.75 mm gives 46.55 /
    // 93.1 = 0.5. A side that runs past the inner radius gives more than 1.
    return (outerRadius - finalRadius) / (outerRadius - innerRadius);
}

void CoarsePlacementModel::compute (const LevelSlotStore& store, const PlannerSettings& settings, bool configured, const PlannerClamps& clamps)
{
    const auto n = store.getSlotCount();
    const auto perRevolution = SidePlanner::slotsPerRevolution (settings.rpm);
    // one slot to one revolution of lookahead: the windows below are never empty, and a corrupt setting
    // cannot size them beyond the side
    const auto revolutions = std::isfinite (settings.lookaheadRevolutions) ? juce::jlimit (0.0, 1.0, settings.lookaheadRevolutions) : 0.5;
    // Rounds to the nearest slot: 351 slots per revolution at 0.5 give 175.5, hence 176.
    const auto lookahead = juce::jlimit<std::int32_t> (1, perRevolution, (std::int32_t) std::floor (perRevolution * revolutions + 0.5));

    slotCount = n;
    // The spare revolution behind the side is there for the lookahead, which is at most
    // perRevolution: the steps below index up to slotCount + lookahead - 1.
    slots.resize ((size_t) n + (size_t) perRevolution);
    outerRadius = settings.outerRadius;
    innerRadius = settings.innerRadius;
    rpm = settings.rpm;
    // Reset before the early return, so that a reused model does not pass off its previous result
    // as this side's.
    computed = false;

    if (n == 0 || ! configured)
        return;

    computeExcursions (store, settings, clamps, lookahead);

    if (settings.fixedPitch != 0.0)
    {
        computeFixedPitch (store, settings, perRevolution);
    }
    else
    {
        computeHalfWidths (settings, lookahead);
        computeRadii (store, settings, perRevolution, lookahead);
    }

    computed = true;
    computeHotspots (perRevolution);
    computeSegments (store);
}

void CoarsePlacementModel::computeExcursions (const LevelSlotStore& store, const PlannerSettings& s, const PlannerClamps& clamps, std::int32_t lookahead)
{
    // The vertical gain applies on top of the lateral one, so changing lateralGain scales both
    // directions.
    const auto gl = s.excursionScale * s.lateralGain;
    const auto gv = gl * s.verticalGain;

    for (std::int32_t i = 0; i < slotCount + lookahead; ++i)
    {
        auto& out = slots[(size_t) i];
        // Clears what an earlier compute left in the reused array; slots behind the side stay
        // zero, so the lookahead sees silence there.
        out = {};

        if (i >= slotCount)
            continue;

        // Slots without a measurement take the average of the stored ones, so a partly measured
        // side still gets a plausible length; unmeasured marker slots count as silent.
        const auto level = store.getOrAverage (i);
        out.lateralMin = level.lateralMin * gl;
        out.lateralMax = level.lateralMax * gl;
        out.verticalMin = level.verticalMin * gv;
        out.verticalMax = level.verticalMax * gv;
        out.velocity = level.lateralVelocity * gl + level.verticalVelocity * gv;

        if (clamps.processorActive)
        {
            if (clamps.lateralOn)
            {
                out.lateralMin = clampMagnitude (out.lateralMin, clamps.lateral);
                out.lateralMax = clampMagnitude (out.lateralMax, clamps.lateral);
            }

            if (clamps.verticalOn)
            {
                out.verticalMin = clampMagnitude (out.verticalMin, clamps.vertical);
                out.verticalMax = clampMagnitude (out.verticalMax, clamps.vertical);
            }

            if (clamps.velocityOn)
                out.velocity = std::min (out.velocity, clamps.velocity);
        }
    }
}

// The result for slot j is written when slot j + lookahead is pushed. The mean then covers
// lookahead window maxima, and each of those windows, being one slot longer, still contains slot
// j. Smoothing therefore cannot undercut slot j's own demand. The two lengths must keep this
// relation.
void CoarsePlacementModel::computeHalfWidths (const PlannerSettings& s, std::int32_t lookahead)
{
    // the groove deepens ahead of (and after) a slot whose vertical excursion would squeeze it below
    // the minimal width: the widest demand of the lookahead window, averaged over it
    const auto g = -s.initialGrooveWidth * 0.5;
    SlidingMax widest;
    widest.setLength ((std::uint32_t) lookahead + 1, 0.0);
    widest.fill (0.0);
    MovingSum average;
    average.setLength ((std::uint32_t) lookahead, g);
    average.fill (g);

    for (std::int32_t i = 0; i < slotCount + lookahead; ++i)
    {
        widest.push (slots[(size_t) i].verticalMax);
        // The values are negative, so the minimum picks the wider groove. With an initial width of
        // 60 µm, a minimum of 40 µm, a preview factor of 1 and a vertical peak of 15 µm, it is min
        // (-30, -20 - 15) = -35, a groove 70 µm wide.
        const auto x = std::min (g, -s.minimalGrooveWidth * 0.5 - s.verticalPreview * widest.current());
        average.push (x);

        if (i >= lookahead)
            slots[(size_t) (i - lookahead)].minusHalfWidth = average.getMean();
    }
}

void CoarsePlacementModel::computeRadii (const LevelSlotStore& store, const PlannerSettings& s, std::int32_t perRevolution, std::int32_t lookahead)
{
    const auto w0 = s.initialGrooveWidth;
    const auto g = -w0 * 0.5;
    const auto a = s.lateralPreview;
    const auto b = s.verticalPreview;
    const auto at = [&] (std::int32_t i) { return slotOrExtrapolated (i, w0, s.land, s.outerRadius); };
    // Distance from the groove centre to its outer wall, positive; innerReach is the signed offset
    // to the inner wall, normally negative. With a half width of 30 µm, lateral extremes of ±10, a
    // vertical minimum of -5 and factors of 1, they are 45 and -45.
    const auto outerReach = [a, b] (const CoarseSlot& c) { return c.lateralMax * a - (c.verticalMin * b + c.minusHalfWidth); };
    const auto innerReach = [a, b] (const CoarseSlot& c) { return c.verticalMin * b + c.minusHalfWidth + c.lateralMin * a; };

    SlidingMax demand;
    // The same pairing as in computeHalfWidths: the maximum window is one slot longer than the
    // mean, so each averaged maximum contains the demand of the slot being placed, once it has
    // been pushed. The fill is the demand of a silent groove of initial width.
    demand.setLength ((std::uint32_t) lookahead + 1, s.land - g);
    demand.fill (s.land - g);
    MovingSum average;
    average.setLength ((std::uint32_t) lookahead, s.land - g);
    average.fill (s.land - g);

    auto r = s.outerRadius;

    for (std::int32_t k = lookahead; k - lookahead < slotCount; ++k)
    {
        const auto cur = at (k);
        // The same angle one turn earlier, which is the neighbouring groove on the outer side;
        // before the side begins it is extrapolated.
        const auto prev = at (k - perRevolution);
        double e;

        if (k < slotCount && store.isMarker (k))
        {
            // At the initial width the g here cancels against the half width subtracted below,
            // leaving a spacing of exactly markerPitch.
            e = g + s.markerPitch;
        }
        else
        {
            auto landUsed = s.land;

            if (s.dynamicLandAmount != 0.0)
            {
                auto reachOut = outerReach (cur);
                auto reachIn = innerReach (prev);

                // The land depends on the extremes of this slot and up to 15 before it, on both
                // turns. The inner reach is negative, so its extreme is the minimum. Limiting the
                // start to 0 leaves extrapolated slots out of both loops.
                for (auto m = std::max (0, k - landNeighbourhood); m < k; ++m)
                    reachOut = std::max (reachOut, outerReach (at (m)));

                for (auto m = std::max (0, k - perRevolution - landNeighbourhood); m < k - perRevolution; ++m)
                    reachIn = std::min (reachIn, innerReach (at (m)));

                landUsed = softLandFactor (reachOut, reachIn, s.land, s.dynamicLandAmount);
            }

            // The current groove's half width is left out, because the spacing adds it after
            // smoothing. Silence with a half width of 30 µm and a land of 20 µm gives e = 50, and
            // 50 + 30 = 80 µm, one groove width plus land.
            e = (cur.lateralMax * a - cur.verticalMin * b) - innerReach (prev) + landUsed;
        }

        demand.push (e);
        average.push (demand.current());

        const auto j = k - lookahead;
        const auto spacing = average.getMean() - slots[(size_t) j].minusHalfWidth;
        // The spacing counts from the radius one turn earlier, already final because j ascends.
        // The minimum with the previous radius keeps the groove from ever turning back outwards.
        r = std::min (r, at (j - perRevolution).radius - spacing);
        slots[(size_t) j].radius = r;
    }
}

void CoarsePlacementModel::computeFixedPitch (const LevelSlotStore& store, const PlannerSettings& s, std::int32_t perRevolution)
{
    // the pitch eases into and out of the marker pitch within a few slots
    auto lowPass = designLowPassBiquad (0.0625, 0.5);
    const auto p = s.fixedPitch;
    const auto denominator = 1.0 - lowPass.A1 - lowPass.A2;

    if (denominator != 0.0)
    {
        lowPass.x1 = lowPass.x2 = p;
        // Preloads the filter with its steady state for a constant input p, so the side starts
        // without a transient rising from zero. The feedback terms are added in this filter, hence
        // 1 - A1 - A2.
        lowPass.y1 = lowPass.y2 = (lowPass.b0 + lowPass.b1 + lowPass.b2) * p / denominator;
    }
    else
    {
        lowPass.reset();
    }

    auto u = s.outerRadius;

    for (std::int32_t i = 0; i < slotCount; ++i)
    {
        slots[(size_t) i].minusHalfWidth = -s.initialGrooveWidth * 0.5;
        // Stored before the step inwards, so slot 0 lies exactly on the outer radius.
        slots[(size_t) i].radius = u;
        const auto y = lowPass.processSample (store.isMarker (i) ? s.markerPitch : p);
        // The pitch is per revolution, so each slot moves by its share: 100 µm over 351 slots is
        // about 0.28 µm.
        u -= y / perRevolution;
    }
}

void CoarsePlacementModel::computeHotspots (std::int32_t perRevolution)
{
    // Needs at least one slot, which compute ensures by returning early for an empty store.
    finalRadius = slots[(size_t) slotCount - 1].radius;

    for (auto* t : { &landTracker, &excursionTracker, &narrowWidthTracker, &wideWidthTracker, &velocityTracker })
        t->clear();

    constexpr double lengthStep = 1e-7;

    for (std::int32_t m = 0; m < slotCount; ++m)
    {
        const auto& cur = slots[(size_t) m];

        // The first revolution has no neighbour outside it and so no land to report.
        if (m >= perRevolution)
        {
            const auto& prev = slots[(size_t) (m - perRevolution)];
            const auto innerWall = prev.radius + prev.minusHalfWidth + prev.lateralMin + prev.verticalMin;
            const auto outerWall = cur.radius + cur.lateralMax - cur.verticalMin - cur.minusHalfWidth;
            landTracker.add (roundToMultiple (innerWall - outerWall, lengthStep), m, perRevolution);
        }

        // A positive vertical excursion narrows the groove and a negative one widens it: with a
        // half width of 30 µm and extremes of ±5, the widths are 50 and 70 µm.
        narrowWidthTracker.add (roundToMultiple (-2.0 * (cur.minusHalfWidth + cur.verticalMax), lengthStep), m, perRevolution);
        wideWidthTracker.add (roundToMultiple (-2.0 * (cur.minusHalfWidth + cur.verticalMin), lengthStep), m, perRevolution);
        excursionTracker.add (roundToMultiple (std::max (std::abs (cur.lateralMax), std::abs (cur.lateralMin)), lengthStep), m, perRevolution);
        velocityTracker.add (roundToMultiple (cur.velocity, 0.001), m, perRevolution);
    }
}

void CoarsePlacementModel::computeSegments (const LevelSlotStore& store)
{
    for (int s = 0; s < numSegments; ++s)
    {
        // Multiplying in 64 bits avoids overflow, and each segment starts right behind the
        // previous one. For 1000 slots, segment 0 covers 0 to 7 and segment 1 covers 8 to 15.
        const auto lo = (std::int32_t) ((std::int64_t) slotCount * s / numSegments);
        const auto hi = (std::int32_t) ((std::int64_t) slotCount * (s + 1) / numSegments - 1);

        // A side with fewer slots than segments leaves some segments empty; they are shown as
        // fresh rather than as gaps.
        if (hi < lo)
        {
            segmentState[(size_t) s] = segmentFresh;
            continue;
        }

        std::int32_t unset = 0, old = 0, fresh = 0;

        for (auto i = lo; i <= hi; ++i)
        {
            if (! store.isStored (i))
                ++unset;
            else if (store.isFed (i))
                ++fresh;
            else
                ++old;
        }

        // Ties go to fresh first, then to old: 4 fresh and 4 unset slots make a fresh segment.
        if (fresh >= unset && fresh >= old)
            segmentState[(size_t) s] = segmentFresh;
        else if (old >= unset && old >= fresh)
            segmentState[(size_t) s] = segmentOld;
        else
            segmentState[(size_t) s] = segmentUnset;
    }
}

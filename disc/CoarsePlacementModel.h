#pragma once

#include "disc/CoarseSlot.h"
#include "disc/PlannerSettings.h"

#include "dsp/AudioMemory.h"
#include "dsp/ExtremaTracker.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

class LevelSlotStore;

/** One computed model of a disc side at 195 slots per second: the groove's centre radius, half width,
    excursions and velocity, the five most critical places, and a 120-segment summary of how much of the
    side was measured.

    Written only by compute, on the refresh (or message) thread, while no reader holds it; readers hold
    a reference and only read. The slots (megabytes for a long side) lie in AudioMemory, which no fork of the
    host copies: a forked child's planners compute models of their own. */
class CoarsePlacementModel : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<CoarsePlacementModel>;

    static constexpr int numSegments = 120;

    /** Segment states: mostly unmeasured, mostly measured in an earlier pass, mostly fed in this pass. */
    enum SegmentState
    {
        segmentUnset = 0,
        segmentOld = 1,
        segmentFresh = 2
    };

    CoarsePlacementModel() = default;

    /** The model of the store's side with these settings. An empty store or an unconfigured planner
        gives the header only (slot count, radii, rpm) and leaves the model uncomputed. */
    void compute (const LevelSlotStore& store, const PlannerSettings& settings, bool configured, const PlannerClamps& clamps);

    /** Slot i when 0 <= i < slotCount; otherwise zeros with half the given width and a radius that
        continues the side: one groove turn of (grooveWidth + land) further out per revolution before
        it, the last slot's radius after it, the outer radius when there are no slots. */
    CoarseSlot slotOrExtrapolated (std::int32_t i, double grooveWidth, double land, double outerRadiusToUse) const noexcept;

    const CoarseSlot& slot (std::int32_t i) const noexcept { return slots[(size_t) i]; }

    /** Fraction of the recordable band (outer to inner radius) that the side uses; 0 while the model has
        not been computed (no slots, or the planner was not configured). */
    double getConsumption() const noexcept;

    bool isComputed() const noexcept { return computed; }

    AudioVector<CoarseSlot> slots; ///< slotCount + one revolution; only the first slotCount are meaningful
    std::int32_t slotCount = 0;
    std::array<std::int32_t, numSegments> segmentState {};
    double outerRadius = 0.0, innerRadius = 0.0, rpm = 0.0;
    double finalRadius = 0.0;

    ExtremaTracker landTracker { false };
    ExtremaTracker excursionTracker { true };
    ExtremaTracker narrowWidthTracker { false };
    ExtremaTracker wideWidthTracker { true };
    ExtremaTracker velocityTracker { true };

private:
    void computeExcursions (const LevelSlotStore& store, const PlannerSettings& s, const PlannerClamps& clamps, std::int32_t lookahead);
    void computeHalfWidths (const PlannerSettings& s, std::int32_t lookahead);
    void computeRadii (const LevelSlotStore& store, const PlannerSettings& s, std::int32_t perRevolution, std::int32_t lookahead);
    void computeFixedPitch (const LevelSlotStore& store, const PlannerSettings& s, std::int32_t perRevolution);
    void computeHotspots (std::int32_t perRevolution);
    void computeSegments (const LevelSlotStore& store);

    bool computed = false;

    JUCE_DECLARE_NON_COPYABLE (CoarsePlacementModel)
};

/*
 * Feeds known levels into a SidePlanner and checks the groove geometry of the resulting model
 * against figures derived from the settings. A test builds a MeasuredSide, which sets the timeline
 * and the settings and then fills the level store. It may then change slots, markers, clamps or
 * settings before compute() refreshes the planner and hands over the model. Lengths are in metres,
 * and a level becomes an excursion through excursionScale, so a level of 2 stands for 22 um.
 */
#include "disc/CoarsePlacementModel.h"
#include "disc/SidePlanner.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // That makes 195 slots a second and a whole number of slots per revolution at the speeds used:
    // 351 at 33 1/3 rpm, 260 at 45 and 150 at 78. The literal 351s and 260s in the tests depend on
    // this rate.
    constexpr double rate = 19500.0; // 100 samples per slot

    /** A planner whose side is fully measured with one level slot everywhere. */
    struct MeasuredSide
    {
        MeasuredSide (double seconds, double rpm, const PlannerSettings& base, LevelSlot level = {})
        {
            // The speed goes into both the timeline and the settings, so the two agree whatever
            // rpm the base settings hold. Filling comes last because it covers as many slots as
            // the store has by then.
            planner.setTimeline (0, (std::int64_t) (seconds * rate), rpm, base.lookaheadRevolutions, rate);
            auto s = base;
            s.rpm = rpm;
            planner.setSettings (s);
            fill (level);
        }

        void fill (LevelSlot level)
        {
            // The store is written only while its lock is held. A juce::SpinLock is not
            // re-entrant, so a caller that already holds this one must not call fill().
            const juce::SpinLock::ScopedLockType lock (planner.getStoreLock());
            auto& store = planner.getLevelStore();

            for (std::int32_t i = 0; i < store.getSlotCount(); ++i)
                store.setSlot (i, level);
        }

        CoarsePlacementModel::Ptr compute()
        {
            // Refresh first: the model acquired afterwards then reflects whatever the test changed
            // since the last call.
            planner.refresh();
            return planner.acquireModel();
        }

        SidePlanner planner;
    };

    PlannerSettings twelveInch()
    {
        PlannerSettings s;
        s.outerRadius = 0.1463;
        s.innerRadius = 0.0532;
        s.initialGrooveWidth = 65e-6;
        s.minimalGrooveWidth = 40e-6;
        s.land = 12e-6;
        return s;
    }

    LevelSlot tone (float amplitude)
    {
        // Only the lateral extremes are set, symmetrically; the vertical values and the velocities
        // keep their defaults.
        LevelSlot s;
        s.lateralMin = -amplitude;
        s.lateralMax = amplitude;
        return s;
    }
}

TEST (CoarsePlacementModelTest, ASilentSideConsumesWhatDiscGeometryPredicts)
{
    struct Case { double seconds, rpm; };

    for (const auto c : { Case { 180.0, 33.333333333333336 }, Case { 180.0, 45.0 }, Case { 240.0, 78.0 } })
    {
        SCOPED_TRACE (c.rpm);
        const auto settings = twelveInch();
        MeasuredSide side (c.seconds, c.rpm, settings);
        const auto model = side.compute();
        ASSERT_NE (model, nullptr);

        // With silence a turn takes the groove width plus the land, 65 + 12 = 77 um. For 180 s at
        // 33 1/3 rpm that is 100 turns or 7.7 mm of the 93.1 mm between the radii, about 8.3 %.
        const auto spacing = settings.initialGrooveWidth + settings.land;
        const auto revolutions = c.seconds * c.rpm / 60.0;
        const auto expected = revolutions * spacing / (settings.outerRadius - settings.innerRadius);
        const auto oneSlot = spacing / SidePlanner::slotsPerRevolution (c.rpm) / (settings.outerRadius - settings.innerRadius);

        // the last slot starts one slot before the side's end
        EXPECT_NEAR (model->getConsumption(), expected - oneSlot, 1e-9);

        const auto p = SidePlanner::slotsPerRevolution (c.rpm);
        EXPECT_NEAR (model->slot (1000).radius - model->slot (1000 + p).radius, spacing, 1e-12);
        EXPECT_DOUBLE_EQ (model->slot (5000).minusHalfWidth, -settings.initialGrooveWidth / 2);
        EXPECT_DOUBLE_EQ (model->slot (0).radius, settings.outerRadius);
    }

    MeasuredSide reference (180.0, 33.333333333333336, twelveInch());
    EXPECT_EQ (juce::String (100.0 * reference.compute()->getConsumption(), 1), "8.3");
}

TEST (CoarsePlacementModelTest, ASteadyToneAddsTwiceItsExcursionToEveryRevolution)
{
    const auto settings = twelveInch();
    const auto amplitude = 2.0f;
    MeasuredSide side (60.0, 33.333333333333336, settings, tone (amplitude));
    const auto model = side.compute();
    // 2 x 11 um = 22 um. The groove swings that far to both sides, so a turn needs 65 + 12 + 2 x
    // 22 = 121 um.
    const auto x = amplitude * settings.excursionScale;

    for (auto slot : { 400, 5000, 11000 })
        EXPECT_NEAR (model->slot (slot).radius - model->slot (slot + 351).radius, settings.initialGrooveWidth + settings.land + 2.0 * x, 1e-12);

    EXPECT_NEAR (model->slot (100).lateralMax, x, 1e-12);
    // The tracker holds its value rounded to steps of 0.1 um, so the expected excursion is rounded
    // the same way.
    EXPECT_NEAR (model->excursionTracker.getValue (0), std::round (x / 1e-7) * 1e-7, 1e-15);
}

TEST (CoarsePlacementModelTest, DynamicLandNarrowsTheLandBetweenLoudTurns)
{
    auto settings = twelveInch();
    settings.dynamicLandAmount = 0.5;
    const auto amplitude = 2.0f; // 22 um: far above the knee
    MeasuredSide side (60.0, 33.333333333333336, settings, tone (amplitude));
    const auto model = side.compute();
    const auto x = amplitude * settings.excursionScale;
    // Half of the 12 um land remains at this level, which gives 65 + 6 + 44 = 115 um per turn
    // instead of 121.
    EXPECT_NEAR (model->slot (5000).radius - model->slot (5351).radius, settings.initialGrooveWidth + 0.5 * settings.land + 2.0 * x, 1e-12);
}

TEST (CoarsePlacementModelTest, FixedPitchStepsOnePitchPerRevolution)
{
    auto settings = twelveInch();
    // About 143 um, seven turns to the millimetre. The tone must not change the step: a fixed
    // pitch overrides the spacing that the levels would give.
    settings.fixedPitch = 1e-3 / 7.0;
    MeasuredSide side (30.0, 45.0, settings, tone (1.0f));
    const auto model = side.compute();

    EXPECT_DOUBLE_EQ (model->slot (0).radius, settings.outerRadius);

    for (auto slot : { 0, 1, 777, 5000 })
        EXPECT_NEAR (model->slot (slot).radius - model->slot (slot + 260).radius, settings.fixedPitch, 1e-15);
}

TEST (CoarsePlacementModelTest, MarkersSpreadTheGrooveByTheMarkerPitch)
{
    // Zero leaves the pitch variable, 1e-4 fixes it at 100 um; the marker pitch of 1 mm must win
    // in both cases.
    for (const auto fixed : { 0.0, 1e-4 })
    {
        auto settings = twelveInch();
        settings.fixedPitch = fixed;
        settings.markerPitch = 1e-3;
        settings.markerLength = 2.0;
        MeasuredSide side (30.0, 33.333333333333336, settings);
        side.planner.setMarkers ({ 10.0 }, false);
        // The marker starts at 10 s x 195 = slot 1950 and lasts 2 s or 390 slots, with slot 2340
        // still included. The turn measured below runs from slot 2010 to 2361, a little past that
        // end, so its step only has to come within a tenth of the marker pitch.
        EXPECT_TRUE (side.planner.isMarkerSlot (1950));
        EXPECT_TRUE (side.planner.isMarkerSlot (2340));
        EXPECT_FALSE (side.planner.isMarkerSlot (2341));

        const auto model = side.compute();
        // one revolution inside the marker: the groove moved on by about the marker pitch
        EXPECT_NEAR (model->slot (1950 + 60).radius - model->slot (1950 + 60 + 351).radius, 1e-3, 1e-4);
    }
}

TEST (CoarsePlacementModelTest, DeepVerticalExcursionsWidenTheGrooveAroundThem)
{
    const auto settings = twelveInch();
    MeasuredSide side (20.0, 33.333333333333336, settings);

    {
        // The inner scope releases the lock before compute() runs; taking a SpinLock twice on one
        // thread would spin for ever.
        const juce::SpinLock::ScopedLockType lock (side.planner.getStoreLock());
        LevelSlot loud;
        loud.verticalMax = 2.0f; // b x 22 um > (65 - 40) / 2 um
        side.planner.getLevelStore().setSlot (2000, loud);
    }

    const auto model = side.compute();
    const auto g = -settings.initialGrooveWidth / 2;
    // More negative means wider. The groove is already wider 100 slots before the loud one, so
    // that it opens ahead of the excursion, while 500 slots before, it still has its initial 65
    // um.
    EXPECT_LT (model->slot (2000).minusHalfWidth, g);
    EXPECT_LT (model->slot (1900).minusHalfWidth, g);
    EXPECT_DOUBLE_EQ (model->slot (1500).minusHalfWidth, g); // outside the lookahead window
    // The narrowest width is what the deepest lift leaves: a half width h gives 2 x (h - 22 um),
    // rounded to 0.1 um.
    EXPECT_NEAR (model->narrowWidthTracker.getValue (0), std::round (-2.0 * (model->slot (2000).minusHalfWidth + 2.0 * settings.excursionScale) / 1e-7) * 1e-7, 1e-12);
}

TEST (CoarsePlacementModelTest, ClampsApplyOnlyWhileTheProcessorsAreActive)
{
    MeasuredSide side (10.0, 45.0, twelveInch(), tone (4.0f));
    // A level of 4 asks for 44 um, which the clamp cuts to 20 um. Switching the processors off and
    // computing again brings back the full 44 um from the same stored levels.
    side.planner.setLateralClamp (20e-6, true);
    EXPECT_NEAR (side.compute()->slot (100).lateralMax, 20e-6, 1e-15);

    side.planner.setProcessorActive (false);
    EXPECT_NEAR (side.compute()->slot (100).lateralMax, 4.0 * twelveInch().excursionScale, 1e-12);
}

TEST (CoarsePlacementModelTest, HotspotsAreARevolutionApartAndSegmentsSummariseTheMeasuring)
{
    MeasuredSide side (60.0, 33.333333333333336, twelveInch(), tone (1.0f));

    {
        const juce::SpinLock::ScopedLockType lock (side.planner.getStoreLock());
        auto& store = side.planner.getLevelStore();
        store.clearFedMarks();
        // The same level as before, so only the fed mark changes. Afterwards slot 0 is fed, the
        // rest of the first half is stored but not fed, and the second half is empty.
        store.setSlot (0, tone (1.0f)); // fed again in this pass

        for (std::int32_t i = store.getSlotCount() / 2; i < store.getSlotCount(); ++i)
            store.eraseSlot (i);
    }

    const auto model = side.compute();

    // A tracker may hold fewer than three hotspots, so pairs with an invalid entry are skipped.
    for (const auto* tracker : { &model->landTracker, &model->velocityTracker, &model->excursionTracker })
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b)
                if (tracker->isValid (a) && tracker->isValid (b))
                {
                    EXPECT_GE (std::abs (tracker->getPosition (a) - tracker->getPosition (b)), 351);
                }

    for (int i = 0; i < 3; ++i)
        if (model->landTracker.isValid (i))
        {
            // Land lies between a turn and the one outside it, and the first revolution has no
            // such neighbour.
            EXPECT_GE (model->landTracker.getPosition (i), 351);
        }

    EXPECT_EQ (model->segmentState[0], CoarsePlacementModel::segmentOld); // one fresh slot among old ones
    EXPECT_EQ (model->segmentState[30], CoarsePlacementModel::segmentOld);
    EXPECT_EQ (model->segmentState[100], CoarsePlacementModel::segmentUnset);

    // 0.5 s x 195 is 97.5 slots, rounded up. Even with so few slots, no segment may be left unset.
    MeasuredSide shortSide (0.5, 33.333333333333336, twelveInch()); // 98 slots
    const auto shortModel = shortSide.compute();

    for (auto state : shortModel->segmentState)
        EXPECT_EQ (state, CoarsePlacementModel::segmentFresh);
}

TEST (CoarsePlacementModelTest, OutsideTheSideSlotsAreExtrapolated)
{
    MeasuredSide side (10.0, 45.0, twelveInch());
    const auto model = side.compute();
    const auto s = twelveInch();

    // One revolution before the start the groove lies one silent spacing, 77 um, further out than
    // the outer radius.
    const auto before = model->slotOrExtrapolated (-260, s.initialGrooveWidth, s.land, s.outerRadius);
    EXPECT_NEAR (before.radius, s.outerRadius + s.initialGrooveWidth + s.land, 1e-15);
    EXPECT_DOUBLE_EQ (before.minusHalfWidth, -s.initialGrooveWidth / 2);

    const auto after = model->slotOrExtrapolated (model->slotCount + 5, s.initialGrooveWidth, s.land, s.outerRadius);
    EXPECT_DOUBLE_EQ (after.radius, model->finalRadius);
    EXPECT_EQ (after.velocity, 0.0);

    CoarsePlacementModel empty;
    // A model without slots has no final radius to offer, so it returns the start radius passed
    // in.
    EXPECT_DOUBLE_EQ (empty.slotOrExtrapolated (3, 1e-4, 0.0, 0.15).radius, 0.15);
    EXPECT_EQ (empty.getConsumption(), 0.0);
}

TEST (CoarsePlacementModelTest, CorruptSettingsGiveABoundedModel)
{
    auto settings = twelveInch();
    // At 260 slots a turn this would ask for 2.6e14 slots. The model must still hold just one
    // revolution more than the side has.
    settings.lookaheadRevolutions = 1.0e12;
    MeasuredSide side (10.0, 45.0, settings, tone (1.0f));
    auto bad = side.planner.getSettings();
    bad.rpm = 0.0;
    side.planner.setSettings (bad);
    // A speed of zero is refused and the previous one stays, since a revolution would have no
    // finite length.
    EXPECT_EQ (side.planner.getSettings().rpm, 45.0);

    const auto model = side.compute();
    EXPECT_EQ (model->slots.size(), (size_t) (model->slotCount + 260));
    EXPECT_TRUE (std::isfinite (model->finalRadius));
    EXPECT_LT (model->finalRadius, settings.outerRadius);
}

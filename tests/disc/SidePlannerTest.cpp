/*
 * Checks on one thread what the planner answers for slots, with and without a model, and how it
 * tracks its timeline, markers and changes. The tests build their own planner, set a timeline or
 * settings, then compare slots with radii worked out by hand. Slot indices are relative to the
 * start of the side, so negative ones and ones past the end are valid to ask for. The last test
 * takes the land narrowing function on its own.
 */
#include "disc/SidePlanner.h"

#include <gtest/gtest.h>

TEST (SidePlannerTest, TimelineGivesSlotsAndRevolutionLength)
{
    SidePlanner planner;
    // Ten seconds at 195 slots a second make 1950 slots, whatever the sample rate.
    planner.setTimeline (0, 176400 * 10, 33.333333333333336, 0.5, 176400.0);
    EXPECT_EQ (planner.getSlotCount(), 1950);
    EXPECT_DOUBLE_EQ (planner.getSamplesPerRevolution(), 176400.0 * 1.8);

    // A new rate keeps the times and rescales the samples: 1764000 at 176.4 kHz becomes 882000 at
    // 88.2 kHz, with the slot count unchanged.
    planner.setSampleRate (88200.0);
    EXPECT_EQ (planner.getEndSample(), 882000);
    EXPECT_EQ (planner.getSlotCount(), 1950);
}

TEST (SidePlannerTest, WithoutAModelSlotsFormAPlainSpiral)
{
    SidePlanner planner;
    auto settings = planner.getSettings();
    settings.outerRadius = 0.146;
    settings.innerRadius = 0.06;
    settings.initialGrooveWidth = 6e-5;
    planner.setSettings (settings);

    std::vector<CoarseSlot> slots (3);
    planner.readSlots (351, slots); // 351 slots per revolution at 33 1/3
    // Slot 351 is one full turn in. The expected pitch spreads the 0.086 between the outer and
    // inner radius over 1000 turns, so the radius has dropped by 8.6e-5.
    EXPECT_NEAR (slots[0].radius, 0.146 - 0.086 / 1000.0, 1e-15);
    EXPECT_DOUBLE_EQ (slots[0].minusHalfWidth, -3e-5);
    EXPECT_LT (slots[2].radius, slots[0].radius);
}

TEST (SidePlannerTest, SlotsOutsideTheModelAreExtrapolated)
{
    SidePlanner planner;
    auto settings = planner.getSettings();
    settings.initialGrooveWidth = 6e-5;
    settings.land = 4e-5;
    planner.setSettings (settings);

    std::vector<CoarseSlot> model (10);

    for (size_t i = 0; i < model.size(); ++i)
        model[i] = { 0.14 - 1e-6 * (double) i, -4e-5, -1e-6, 1e-6, 0.0, 0.0, 0.1 };

    planner.setModel (model);

    std::vector<CoarseSlot> slots (13);
    planner.readSlots (-351, slots);
    EXPECT_NEAR (slots[0].radius, settings.outerRadius + 1e-4, 1e-15); // one revolution before: width + land
    EXPECT_EQ (slots[0].velocity, 0.0);

    // Reads slots 5 to 17 of a model that ends at slot 9. Entry 12 is therefore slot 17: it holds
    // the radius and half width of slot 9, but its lateralMax is 0.
    planner.readSlots (5, slots);
    EXPECT_DOUBLE_EQ (slots[0].radius, model[5].radius);
    EXPECT_DOUBLE_EQ (slots[12].radius, model[9].radius);
    EXPECT_DOUBLE_EQ (slots[12].minusHalfWidth, -4e-5);
    EXPECT_EQ (slots[12].lateralMax, 0.0);
    EXPECT_DOUBLE_EQ (planner.readSlot (12).radius, model[9].radius);
}

TEST (SidePlannerTest, MarkerSlotsOnlyInsideTheSide)
{
    SidePlanner planner;
    planner.setTimeline (0, 44100, 45.0, 0.5, 44100.0);
    planner.setMarkerSlot (3, true);
    EXPECT_TRUE (planner.isMarkerSlot (3));
    EXPECT_FALSE (planner.isMarkerSlot (4));
    EXPECT_FALSE (planner.isMarkerSlot (-1));
    EXPECT_FALSE (planner.isMarkerSlot (100000));

    planner.setSettings (planner.getSettings()); // the first settings configure the planner
    EXPECT_TRUE (planner.isConfigured());
    // Clears what configuring the planner counted, so the checks below see only their own calls.
    planner.changed.store (0);
    planner.setSettings (planner.getSettings());
    EXPECT_EQ (planner.changed.load(), 0); // unchanged settings change nothing
    planner.setActive (true);
    EXPECT_EQ (planner.changed.load(), 1);
}

TEST (SidePlannerTest, SoftLandNarrowsSmoothlyAcrossTheKnee)
{
    // With 0 as the last argument the full 4e-5 stays, for the same input that 0.5 narrows to half
    // below.
    EXPECT_EQ (softLandFactor (1e-5, -1e-5, 4e-5, 0.0), 4e-5);
    EXPECT_EQ (softLandFactor (1e-6, -1e-5, 4e-5, 0.5), 4e-5);  // below 0.9 k
    EXPECT_DOUBLE_EQ (softLandFactor (1e-5, -1e-5, 4e-5, 0.5), 2e-5); // above k / 0.9
    // An input inside the knee has to land strictly between the full and the narrowed value, which
    // a hard step would fail.
    const auto mid = softLandFactor (4e-6, -1e-5, 4e-5, 0.5);
    EXPECT_GT (mid, 2e-5);
    EXPECT_LT (mid, 4e-5);
}

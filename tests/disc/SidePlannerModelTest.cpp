#include "disc/SidePlanner.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr double rate = 19500.0;

    struct PlannerModelBuffers : ::testing::Test
    {
        PlannerModelBuffers()
        {
            planner.setTimeline (0, (std::int64_t) rate * 10, 45.0, 0.5, rate);
            planner.setSettings (planner.getSettings());
        }

        void setLand (double land)
        {
            auto s = planner.getSettings();
            s.land = land;
            planner.setSettings (s);
            planner.refresh();
        }

        SidePlanner planner;
    };
}

TEST_F (PlannerModelBuffers, ReadersFollowOnlyTheAcquiredModel)
{
    std::vector<CoarseSlot> slots (2);
    planner.refresh();
    planner.readSlots (260, slots);
    const auto spiral = planner.getSettings().outerRadius - 0.001 * (planner.getSettings().outerRadius - planner.getSettings().innerRadius);
    EXPECT_NEAR (slots[0].radius, spiral, 1e-15); // published but not yet acquired: still the spiral

    const auto model = planner.acquireModel();
    ASSERT_NE (model, nullptr);
    planner.readSlots (260, slots);
    EXPECT_DOUBLE_EQ (slots[0].radius, model->slot (260).radius);
    EXPECT_DOUBLE_EQ (planner.readSlot (261).radius, model->slot (261).radius);
}

TEST_F (PlannerModelBuffers, AModelStillHeldIsNeverOverwritten)
{
    planner.refresh();
    const auto first = planner.acquireModel();
    const auto firstRadius = first->slot (1000).radius;

    setLand (5e-5);
    const auto second = planner.acquireModel(); // the reader moves on; `first` is still held
    ASSERT_NE (second, first);

    for (int pass = 0; pass < 6; ++pass)
    {
        setLand (pass % 2 == 0 ? 1e-5 : 3e-5);
        EXPECT_EQ (first->slot (1000).radius, firstRadius);
    }

    // the third buffer works as the acquired model too
    const auto third = planner.acquireModel();
    EXPECT_NE (third, first);
    EXPECT_NE (third, second);
    EXPECT_DOUBLE_EQ (planner.readSlot (1000).radius, third->slot (1000).radius);
    EXPECT_NE (third->slot (1000).radius, firstRadius);
}

TEST_F (PlannerModelBuffers, RefreshComputesOnlyAfterAChange)
{
    planner.refresh();
    const auto model = planner.acquireModel();
    planner.refresh(); // nothing changed: nothing published
    EXPECT_EQ (planner.acquireModel(), model);

    planner.offline.store (true);
    setLand (9e-5);
    EXPECT_EQ (planner.acquireModel(), model);

    planner.offline.store (false);
    planner.refresh();
    EXPECT_NE (planner.acquireModel(), model);
}

TEST (SidePlannerModelTest, WithoutSettingsOrSlotsThereIsNoConsumption)
{
    SidePlanner unconfigured;
    unconfigured.setTimeline (0, 19500 * 10, 45.0, 0.5, rate);
    unconfigured.refresh();
    const auto header = unconfigured.acquireModel();
    ASSERT_NE (header, nullptr);
    EXPECT_EQ (header->slotCount, 1950);
    EXPECT_FALSE (header->isComputed());
    EXPECT_EQ (header->getConsumption(), 0.0);

    SidePlanner empty;
    empty.setSettings (empty.getSettings());
    empty.refresh();
    EXPECT_EQ (empty.acquireModel(), nullptr); // an empty side publishes nothing
}

TEST (SidePlannerModelTest, MarkersCoverTheirLengthClippedAtTheSideEnd)
{
    SidePlanner planner;
    planner.setTimeline (0, (std::int64_t) (rate * 20.0), 45.0, 0.5, rate);
    auto s = planner.getSettings();
    s.markerLength = 2.0;
    planner.setSettings (s);
    planner.setMarkers ({ 1.5, 19.0 }, false);

    EXPECT_FALSE (planner.isMarkerSlot (291));
    EXPECT_TRUE (planner.isMarkerSlot (292));
    EXPECT_TRUE (planner.isMarkerSlot (682));
    EXPECT_FALSE (planner.isMarkerSlot (683));
    EXPECT_TRUE (planner.isMarkerSlot (3899));
    EXPECT_FALSE (planner.isMarkerSlot (3900));

    // A new length re-marks, at the next refresh: the setting may come from the audio thread, which must not
    // allocate the new marks.
    s.markerLength = 1.0;
    planner.setSettings (s);
    EXPECT_TRUE (planner.isMarkerSlot (682));
    planner.refresh();
    EXPECT_FALSE (planner.isMarkerSlot (682));
    EXPECT_TRUE (planner.isMarkerSlot (487));

    planner.changed.store (0);
    planner.setMarkers ({ 19.0, 1.5 }, false); // the same set: nothing to do
    EXPECT_EQ (planner.changed.load(), 0);
}

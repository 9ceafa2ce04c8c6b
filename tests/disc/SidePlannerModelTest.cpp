#include "disc/SidePlanner.h"
#include "tests/support/ThreadSleepMeter.h"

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

namespace
{
    /** Makes the planner's side `seconds` long with markers of `markerLength` seconds. */
    void setSideAndMarkerLength (SidePlanner& planner, double seconds, double markerLength)
    {
        planner.setTimeline (0, (std::int64_t) (rate * seconds), 45.0, 0.5, rate);
        auto s = planner.getSettings();
        s.markerLength = markerLength;
        planner.setSettings (s);
    }
}

TEST (SidePlannerModelTest, MarkersCoverTheirLengthClippedAtTheSideEnd)
{
    SidePlanner planner;
    setSideAndMarkerLength (planner, 20.0, 2.0);
    planner.setMarkers ({ 1.5, 19.0 }, false);

    EXPECT_FALSE (planner.isMarkerSlot (291));
    EXPECT_TRUE (planner.isMarkerSlot (292));
    EXPECT_TRUE (planner.isMarkerSlot (682));
    EXPECT_FALSE (planner.isMarkerSlot (683));
    EXPECT_TRUE (planner.isMarkerSlot (3899));
    EXPECT_FALSE (planner.isMarkerSlot (3900));

    // A new length re-marks, at the next refresh: the setting may come from the audio thread, which must not
    // allocate the new marks.
    auto s = planner.getSettings();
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

TEST (SidePlannerModelTest, OverlappingMarkersMarkEachSlotOnce)
{
    // A state may hold a marker every millisecond: each marker marked every slot of its length, however many
    // markers had marked it already (a minute of such markers ten seconds long, 117 million slots marked).
    SidePlanner planner;
    setSideAndMarkerLength (planner, 60.0, 2.0);
    planner.setMarkers ({ -1.5, 1.0, 1.5, 30.0, 59.5, 70.0 }, false);
    for (std::int32_t slot = 0; slot < planner.getSlotCount(); ++slot)
    {
        const bool marked = slot <= 97 || (slot >= 195 && slot <= 682) || (slot >= 5850 && slot <= 6240) || slot >= 11602;
        ASSERT_EQ (planner.isMarkerSlot (slot), marked) << slot;
    }

    // A marker every millisecond of the first minute: ten-second markers take the work of the slots as
    // half-second ones do (the least of a few tries of each, in thread time, which load does not lengthen).
    std::vector<double> times;
    for (int i = 0; i < 60000; ++i)
        times.push_back (0.001 * i);
    MarkerSet dense;
    for (auto t : times)
        dense.insert (t);
    double shortMs = 1e9, longMs = 1e9;
    for (int attempt = 0; attempt < 5; ++attempt)
        for (const auto& [length, ms] : { std::pair<double, double*> { 0.5, &shortMs }, { 10.0, &longMs } })
        {
            setSideAndMarkerLength (planner, 60.0, length);
            const ScopedThreadSleep thread;
            planner.setMarkers (dense, true);
            *ms = std::min (*ms, thread.cpuMs());
            ASSERT_TRUE (planner.isMarkerSlot (planner.getSlotCount() - 1));
        }
    EXPECT_LT (longMs, 4.0 * shortMs) << shortMs << " ms marking half-second markers, " << longMs << " ms ten-second ones";
}

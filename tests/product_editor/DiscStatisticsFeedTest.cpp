// The disc statistics built from a side model (records, heat channels, heat scales) and the preparation of
// a groove snapshot for the microscope.
#include "product_editor/DiscStatisticsFeed.h"
#include "product_editor/GrooveSnapshotPreparation.h"

#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    /** A side of `revolutions` turns of three slots each (195 slots per second at 3900 rpm): the radius
        falls by 200 um per turn, half width 40 um, excursions -5 / +7 um, vertical -2 um. */
    void fillToyModel (CoarsePlacementModel& model, int slots, double rpm = 3900.0)
    {
        model.slots.assign ((size_t) slots + 3, {});
        model.slotCount = slots;
        model.rpm = rpm;
        for (int i = 0; i < slots; ++i)
        {
            auto& s = model.slots[(size_t) i];
            s.radius = 0.14 - 200e-6 * (i / 3) - 1e-6 * (i % 3);
            s.minusHalfWidth = -40e-6;
            s.lateralMin = -5e-6;
            s.lateralMax = 7e-6;
            s.verticalMin = -2e-6;
            s.verticalMax = 2e-6;
            s.velocity = 0.1 + 0.01 * i;
        }
    }

    GrooveBuffer::Buffer::Ptr makeSnapshot (int n, double rate, std::int64_t lastPosition, double width = 60e-6)
    {
        GrooveBuffer::Buffer::Ptr b (new GrooveBuffer::Buffer());
        b->records.resize ((size_t) n);
        b->lateral.resize ((size_t) n);
        b->vertical.resize ((size_t) n);
        b->fill = (std::uint64_t) n;
        b->rate = rate;
        b->lastPosition = lastPosition;
        b->seed = 1234;
        for (int i = 0; i < n; ++i)
        {
            auto& r = b->records[(size_t) i];
            r.centre = 0.1;
            r.wallA = 0.1 - width / 2;
            r.wallB = 0.1 + width / 2;
            r.phase = std::fmod (i / 100.0, 1.0);
        }
        return b;
    }
}

TEST (DiscStatisticsFeed, LandIsToTheNextRevolutionInTheFirstAndToThePreviousAfter)
{
    CoarsePlacementModel model;
    fillToyModel (model, 9);
    DiscStatisticsFeed::Output out;
    // The parameter's speed would give 351 slots per revolution: the model's own 3 must be used.
    DiscStatisticsFeed::build (model, 75.0, 25.0, 33.333333333333336, out);
    ASSERT_EQ (out.records->size(), 9u);
    ASSERT_EQ (out.heat.getNumChannels(), 4);
    ASSERT_EQ (out.heat.getNumSamples(), 9);

    // Outer edge of a slot: radius + 7 + 40 + 2 um; inner edge: radius - 5 - 40 - 2 um.
    const auto inner = [&] (int i) { return model.slots[(size_t) i].radius - 47e-6; };
    const auto outer = [&] (int i) { return model.slots[(size_t) i].radius + 49e-6; };
    for (int i = 0; i < 9; ++i)
    {
        SCOPED_TRACE (i);
        const auto& r = (*out.records)[(size_t) i];
        const double expected = i < 3 ? inner (i) - outer (i + 3) : inner (i - 3) - outer (i);
        EXPECT_NEAR (r.land, expected, 1e-12);
        EXPECT_DOUBLE_EQ (r.radius, model.slots[(size_t) i].radius);
        EXPECT_DOUBLE_EQ (r.excursionInner, -5e-6);
        EXPECT_DOUBLE_EQ (r.excursionOuter, 7e-6);
        EXPECT_NEAR (r.width, 84e-6, 1e-15);

        EXPECT_FLOAT_EQ (out.heat.getSample (0, i), (float) (7e-6 / 8e-5));
        EXPECT_FLOAT_EQ (out.heat.getSample (1, i), (float) ((84e-6 - 75e-6) / (1.1e-4 - 75e-6)));
        EXPECT_FLOAT_EQ (out.heat.getSample (2, i), (float) (model.slots[(size_t) i].velocity * 2));
        EXPECT_FLOAT_EQ (out.heat.getSample (3, i), (float) (expected / 1.5e-4));
    }

    // A model without a speed of its own falls back to the parameter's.
    model.rpm = 0.0;
    DiscStatisticsFeed::build (model, 75.0, 25.0, 3900.0, out);
    EXPECT_NEAR ((*out.records)[4].land, inner (1) - outer (4), 1e-12);
}

TEST (DiscStatisticsFeed, ARevolutionIsTheNearestWholeNumberOfSlots)
{
    // 60 / rpm x 195 slots: 350.99999999999994 at 33 1/3 rpm and 701.9999999999999 at 16 2/3 rpm in doubles,
    // 265.909 at 44 rpm, 254.348 at 46 rpm; 45, 22.5 and 78 rpm give whole numbers.
    struct Case
    {
        double rpm;
        int slots;
    };
    for (const auto& c : { Case { 33.333333333333336, 351 }, Case { 45.0, 260 }, Case { 16.666666666666668, 702 },
                           Case { 22.5, 520 }, Case { 78.0, 150 }, Case { 44.0, 266 }, Case { 46.0, 254 } })
        EXPECT_EQ (DiscStatisticsFeed::slotsPerRevolution (c.rpm), c.slots) << c.rpm;

    // The land of each slot is measured to the slot one revolution away: the first revolution's slots to the
    // next one (none where that lies past the side's end), all later slots to the previous one.
    struct Side
    {
        double rpm;
        int count;
        std::vector<std::pair<int, int>> neighbours; ///< slot, slot its land is measured to (-1: none)
    };
    const Side sides[] = {
        { 33.333333333333336, 360, { { 8, 359 }, { 9, -1 }, { 350, -1 }, { 351, 0 }, { 359, 8 } } },
        { 45.0, 270, { { 9, 269 }, { 10, -1 }, { 259, -1 }, { 260, 0 }, { 269, 9 } } },
    };
    for (const auto& side : sides)
    {
        SCOPED_TRACE (side.rpm);
        CoarsePlacementModel model;
        fillToyModel (model, side.count, side.rpm);
        DiscStatisticsFeed::Output out;
        DiscStatisticsFeed::build (model, 75.0, 25.0, side.rpm, out);
        ASSERT_EQ (out.records->size(), (size_t) side.count);

        // Outer edge of a slot: radius + 7 + 40 + 2 um; inner edge: radius - 5 - 40 - 2 um.
        const auto inner = [&] (int i) { return model.slots[(size_t) i].radius - 47e-6; };
        const auto outer = [&] (int i) { return model.slots[(size_t) i].radius + 49e-6; };
        for (const auto& [slot, other] : side.neighbours)
        {
            const double expected = other < 0 ? -1.0 : (other > slot ? inner (slot) - outer (other) : inner (other) - outer (slot));
            EXPECT_NEAR ((*out.records)[(size_t) slot].land, expected, 1e-12) << "slot " << slot;
        }
    }
}

TEST (DiscStatisticsFeed, ASideShorterThanOneRevolutionHasNoLandAndAnEmptyModelNoRecords)
{
    CoarsePlacementModel model;
    fillToyModel (model, 2);
    DiscStatisticsFeed::Output out;
    DiscStatisticsFeed::build (model, 75.0, 25.0, 3900.0, out);
    ASSERT_EQ (out.records->size(), 2u);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ ((*out.records)[(size_t) i].land, -1.0);
        EXPECT_NEAR (out.heat.getSample (3, i), -6666.67f, 0.01f);
    }

    const auto previous = out.records;
    CoarsePlacementModel empty;
    DiscStatisticsFeed::build (empty, 75.0, 25.0, 3900.0, out);
    EXPECT_TRUE (out.records->empty());
    EXPECT_EQ (out.heat.getNumSamples(), 0);
    EXPECT_EQ (previous->size(), 2u) << "a view still holding the previous records keeps them";

    // More slots claimed than the model holds: only those it holds.
    fillToyModel (model, 6);
    model.slotCount = 1000;
    DiscStatisticsFeed::build (model, 75.0, 25.0, 3900.0, out);
    EXPECT_EQ (out.records->size(), model.slots.size());
}

TEST (DiscStatisticsFeed, WidthScaleStepsAroundTheNominalWidth)
{
    struct Case
    {
        double nominalUm, t1, t3;
    };
    for (const auto& c : { Case { 50, 5e-5, 5e-5 }, Case { 55, 5e-5, 6e-5 }, Case { 60, 6e-5, 6e-5 }, Case { 65, 6e-5, 7e-5 },
                           Case { 70, 7e-5, 7e-5 }, Case { 75, 7e-5, 8e-5 }, Case { 80, 8e-5, 8e-5 }, Case { 90, 9e-5, 9e-5 },
                           Case { 100, 1e-4, 1e-4 } })
    {
        SCOPED_TRACE (c.nominalUm);
        // The nominal width reaches the scale as the editor computes it from the parameter.
        const auto s = DiscStatisticsFeed::widthScale (48e-6, c.nominalUm * 1e-6, 131e-6);
        EXPECT_FLOAT_EQ (s.t0, 4e-5f);
        EXPECT_FLOAT_EQ (s.t1, (float) c.t1);
        EXPECT_FLOAT_EQ (s.t2, (float) ((c.t1 + c.t3) / 2));
        EXPECT_FLOAT_EQ (s.t3, (float) c.t3);
        EXPECT_FLOAT_EQ (s.t4, 1.4e-4f);
        EXPECT_EQ (s.low, Palette::rangePeach);
        EXPECT_EQ (s.mid, Palette::nearBlack);
        EXPECT_EQ (s.high, Palette::rangeBlue);
    }
}

TEST (DiscStatisticsFeed, ASilentSideGetsAnExcursionScaleTopOfOneMicrometre)
{
    CoarsePlacementModel model;
    fillToyModel (model, 9);
    DiscStatisticsFeed::Output out;
    DiscStatisticsFeed::build (model, 75.0, 25.0, 3900.0, out);
    EXPECT_DOUBLE_EQ (out.maxExcursion, 1e-6) << "the tracker holds nothing: largest excursion 0";
    EXPECT_FLOAT_EQ (out.excursionScale.t4, 1e-6f);
    EXPECT_FLOAT_EQ (out.excursionScale.t1, 5e-7f);
    EXPECT_EQ (out.excursionScale.colourAt (0.0f), Palette::nearBlack) << "silence is not painted as a hotspot";

    model.excursionTracker.add (3e-5, 4, 1);
    model.narrowWidthTracker.add (5e-5, 2, 1);
    model.wideWidthTracker.add (9.1e-5, 2, 1);
    DiscStatisticsFeed::build (model, 75.0, 25.0, 3900.0, out);
    EXPECT_DOUBLE_EQ (out.maxExcursion, 3e-5);
    EXPECT_EQ (out.excursionScale.high, juce::Colour (0xffb98ffe));
    EXPECT_DOUBLE_EQ (out.minWidth, 5e-5);
    EXPECT_DOUBLE_EQ (out.maxWidth, 9.1e-5);
    EXPECT_FLOAT_EQ (out.widthScale.t4, 1e-4f);

    // Land scale: the nominal land, then twice it, but at least 10 um.
    EXPECT_FLOAT_EQ (out.landScale.t0, 25e-6f);
    EXPECT_FLOAT_EQ (out.landScale.t4, 50e-6f);
    EXPECT_FLOAT_EQ (DiscStatisticsFeed::landScale (2e-6).t1, 1e-5f);
    EXPECT_EQ (out.landScale.low, Palette::rangePink);
}

TEST (GrooveSnapshotPreparation, ASnapshotIsPreparedOncePerRefill)
{
    auto b = makeSnapshot (2000, 48000.0, 100000);
    ASSERT_TRUE (GrooveSnapshotPreparation::prepare (*b, 50.0));
    const auto walls = b->records;
    const auto trackers = b->trackers[GrooveBuffer::Buffer::widthSmallest].getValue (0);
    EXPECT_FALSE (GrooveSnapshotPreparation::prepare (*b, 50.0)) << "a prepared snapshot is handed on as it is";
    for (size_t i = 0; i < walls.size(); ++i)
        ASSERT_EQ (b->records[i].wallA, walls[i].wallA);
    EXPECT_EQ (b->trackers[GrooveBuffer::Buffer::widthSmallest].getValue (0), trackers);

    // The unevenness moves the walls of the middle records; without it only the fades narrow the ends.
    auto plain = makeSnapshot (2000, 48000.0, 100000);
    ASSERT_TRUE (GrooveSnapshotPreparation::prepare (*plain, 0.0));
    EXPECT_NEAR (plain->records[1000].wallB - plain->records[1000].wallA, 60e-6, 1e-12);
    EXPECT_GT (std::abs (b->records[1000].wallB - b->records[1000].wallA - 60e-6), 1e-9);
    EXPECT_TRUE (plain->trackers[GrooveBuffer::Buffer::widthSmallest].isValid (0)) << "statistics run without unevenness too";
    EXPECT_DOUBLE_EQ (plain->records[0].wallB, plain->records[0].wallA) << "the first record is narrowed to nothing";
    EXPECT_LT (plain->records[479].wallB - plain->records[479].wallA, 60e-6);
    EXPECT_NEAR (plain->records[480].wallB - plain->records[480].wallA, 60e-6, 1e-12) << "10 ms at 48 kHz are 480 records";
}

TEST (GrooveSnapshotPreparation, ShortEmptyAndRatelessSnapshotsAreHandledWithoutDividingByZero)
{
    // Shorter than 10 ms: faded over its whole length, each record once from each end.
    auto shortOne = makeSnapshot (100, 48000.0, 99);
    GrooveSnapshotPreparation::prepare (*shortOne, 0.0);
    EXPECT_DOUBLE_EQ (shortOne->records[0].wallB - shortOne->records[0].wallA, 0.0);
    EXPECT_DOUBLE_EQ (shortOne->records[99].wallB - shortOne->records[99].wallA, 0.0);
    // Record 50 is record 50 from the start (x = 0.5) and record 49 from the end (x = 0.49).
    const auto w = [] (double x) { return (3.0 - 2.0 * x) * x * x; };
    EXPECT_NEAR (shortOne->records[50].wallB - shortOne->records[50].wallA, 60e-6 * w (0.5) * w (0.49), 1e-15);

    struct Case
    {
        const char* name;
        int n;
        double rate;
        std::uint64_t fill;
        const char* text;
        double start;
    };
    for (const auto& c : { Case { "rate 0", 100, 0.0, 100, "Inspect last 0.0 sec", 0.0 },
                           Case { "NaN rate", 100, std::nan (""), 100, "Inspect last 0.0 sec", 0.0 },
                           Case { "infinite rate", 100, std::numeric_limits<double>::infinity(), 100, "Inspect last 0.0 sec", 0.0 },
                           Case { "rate beyond the integers", 100, 1e300, 100, "Inspect last 0.0 sec", 47900.0 / 1e300 },
                           Case { "empty", 0, 48000.0, 0, "Inspect last 0.0 sec", 48000.0 / 48000.0 },
                           Case { "fill beyond the records", 96000, 48000.0, 200000, "Inspect last 2.0 sec", (47999.0 - 96000.0 + 1.0) / 48000.0 },
                           Case { "fill below the records", 96000, 48000.0, 48000, "Inspect last 1.0 sec", (47999.0 - 48000.0 + 1.0) / 48000.0 } })
    {
        SCOPED_TRACE (c.name);
        auto b = makeSnapshot (c.n, c.rate, 47999);
        b->fill = c.fill;
        EXPECT_EQ (GrooveSnapshotPreparation::validRecords (*b), std::min<std::uint64_t> (c.fill, (std::uint64_t) c.n));
        EXPECT_TRUE (GrooveSnapshotPreparation::prepare (*b, 30.0));
        EXPECT_EQ (GrooveSnapshotPreparation::buttonText (*b), c.text);
        EXPECT_DOUBLE_EQ (GrooveSnapshotPreparation::startTime (*b), c.start);
        EXPECT_TRUE (std::isfinite (GrooveSnapshotPreparation::carriedPlayhead (1.0, 0.5, *b)));
    }
}

TEST (GrooveSnapshotPreparation, ThePlayheadKeepsItsTimeWhenTheNewSnapshotHoldsIt)
{
    // The new snapshot covers 10.0 .. 12.0 s (96000 records at 48 kHz ending at sample 575999).
    auto b = makeSnapshot (96000, 48000.0, 575999);
    ASSERT_DOUBLE_EQ (GrooveSnapshotPreparation::startTime (*b), 10.0);
    EXPECT_DOUBLE_EQ (GrooveSnapshotPreparation::carriedPlayhead (9.0, 2.5, *b), 1.5);
    EXPECT_DOUBLE_EQ (GrooveSnapshotPreparation::carriedPlayhead (9.0, 0.5, *b), 0.0) << "before the new start";
    EXPECT_DOUBLE_EQ (GrooveSnapshotPreparation::carriedPlayhead (11.0, 1.5, *b), 0.0) << "after its end";
}

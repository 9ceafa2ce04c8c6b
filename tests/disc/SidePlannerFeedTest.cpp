#include "disc/SidePlanner.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    // 19500 Hz gives exactly 100 samples per slot
    constexpr double rate = 19500.0;

    struct PlannerFeed : ::testing::Test
    {
        PlannerFeed()
        {
            planner.setTimeline (0, (std::int64_t) rate * 2, 33.333333333333336, 0.5, rate);
        }

        void feedRange (std::int64_t from, std::int64_t to, double value = 0.1)
        {
            for (auto p = from; p < to; ++p)
                planner.feed (value, value, p);
        }

        bool stored (std::int32_t slot) const { return planner.getLevelStore().isStored (slot); }
        bool fed (std::int32_t slot) const { return planner.getLevelStore().isFed (slot); }

        SidePlanner planner;
    };
}

TEST_F (PlannerFeed, AFeedStartingMidSlotRecordsFromTheNextBoundary)
{
    feedRange (50, 400);
    EXPECT_FALSE (stored (0));
    EXPECT_TRUE (stored (1));
    EXPECT_TRUE (stored (2));
    EXPECT_TRUE (stored (3));
    EXPECT_FALSE (stored (4));
}

TEST_F (PlannerFeed, AJumpAbandonsThePartialSlot)
{
    feedRange (0, 150);  // slot 0 complete, slot 1 half
    feedRange (250, 400); // jumped into the middle of slot 2
    EXPECT_TRUE (stored (0));
    EXPECT_FALSE (stored (1));
    EXPECT_FALSE (stored (2));
    EXPECT_TRUE (stored (3));

    feedRange (100, 150); // backwards into slot 1, again incomplete
    EXPECT_FALSE (stored (1));
}

TEST_F (PlannerFeed, PositionsOutsideTheSideAreDropped)
{
    planner.setTimeline (1000, 1000 + 300, 33.333333333333336, 0.5, rate);
    ASSERT_EQ (planner.getSlotCount(), 3);
    planner.resetFeed();
    feedRange (0, 2000);
    EXPECT_EQ (planner.getLevelStore().getStoredCount(), 3);
    EXPECT_TRUE (stored (0));
    EXPECT_TRUE (stored (2));
}

TEST_F (PlannerFeed, BadSamplesRestartTheFilterAndCostOnlyTheirSlot)
{
    feedRange (0, 120);
    planner.feed (std::numeric_limits<double>::quiet_NaN(), 0.0, 120);
    feedRange (121, 400);
    EXPECT_TRUE (stored (0));
    EXPECT_FALSE (stored (1));
    EXPECT_TRUE (stored (2));

    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (std::isfinite (planner.getLevelStore().getSlot (i).lateralMax));
}

TEST (SidePlannerFeedTest, AOneKilohertzToneIsMeasuredAtItsOwnLevel)
{
    // the feed filter is normalised to 0 dB at 1 kHz; a mono tone is all lateral
    constexpr double r = 195000.0;
    SidePlanner planner;
    planner.setTimeline (0, (std::int64_t) r * 2, 33.333333333333336, 0.5, r);
    const auto tone = testsupport::sine (1000.0, r, (int) r * 2, 0.5);

    for (size_t i = 0; i < tone.size(); ++i)
        planner.feed (tone[i], tone[i], (std::int64_t) i);

    const auto& store = planner.getLevelStore();
    EXPECT_EQ (store.getStoredCount(), 390);
    const auto late = store.getSlot (380);
    EXPECT_NEAR (late.lateralMax, 0.5, 0.01);
    EXPECT_NEAR (late.lateralMin, -0.5, 0.01);
    EXPECT_NEAR (late.verticalMax, 0.0, 1e-6);
    EXPECT_NEAR (late.lateralVelocity, 2.0 * juce::MathConstants<double>::pi * 1000.0 * 0.5, 40.0);
    EXPECT_NEAR (late.verticalVelocity, 0.0, 1e-3);
}

TEST_F (PlannerFeed, AFinishedSlotWaitsForABusyStoreInsteadOfBlocking)
{
    {
        const juce::SpinLock::ScopedLockType lock (planner.getStoreLock());
        feedRange (0, 100); // would block here if the feed waited for the lock
    }

    EXPECT_FALSE (stored (0));
    feedRange (100, 200);
    EXPECT_TRUE (stored (0));
    EXPECT_TRUE (stored (1));

    {
        const juce::SpinLock::ScopedLockType lock (planner.getStoreLock());
        feedRange (200, 300);
        planner.getLevelStore().clear();
    }

    feedRange (300, 400);
    EXPECT_FALSE (stored (2)); // finished before the clear: dropped
    EXPECT_TRUE (stored (3));
}

TEST_F (PlannerFeed, ClearingTheFedMarksOnABusyStoreWaitsForTheNextSlotInsteadOfBlocking)
{
    // A preprocessor change reaches the planner on the audio thread, maybe while a copy holds the store.
    feedRange (0, 200);
    ASSERT_TRUE (fed (0));
    {
        const juce::SpinLock::ScopedLockType lock (planner.getStoreLock());
        planner.clearFedMarks(); // would block here if it waited for the lock
    }
    EXPECT_TRUE (fed (0));
    feedRange (200, 300);
    EXPECT_FALSE (fed (0)) << "the next finished slot clears the marks first";
    EXPECT_FALSE (fed (1));
    EXPECT_TRUE (fed (2));

    // Without a slot, the next model pass clears them.
    {
        const juce::SpinLock::ScopedLockType lock (planner.getStoreLock());
        planner.clearFedMarks();
    }
    planner.refresh();
    EXPECT_FALSE (fed (2));
    EXPECT_TRUE (stored (2));
}

TEST_F (PlannerFeed, TimelineChangesKeepOrClearTheMeasuredSlots)
{
    feedRange (0, 1000); // slots 0..9
    ASSERT_EQ (planner.getLevelStore().getStoredCount(), 10);

    // shortening: same begin, rpm and rate keeps the slots before the new end
    planner.setTimeline (0, 550, 33.333333333333336, 0.5, rate);
    EXPECT_EQ (planner.getSlotCount(), 6);
    EXPECT_EQ (planner.getLevelStore().getStoredCount(), 6);

    // a new begin with the same slot count keeps all slots
    planner.setTimeline (50, 600, 33.333333333333336, 0.5, rate);
    EXPECT_EQ (planner.getLevelStore().getStoredCount(), 6);

    // a new begin and a new slot count clear the store
    planner.setTimeline (100, 1000, 33.333333333333336, 0.5, rate);
    EXPECT_EQ (planner.getSlotCount(), 9);
    EXPECT_EQ (planner.getLevelStore().getStoredCount(), 0);

    // the lookahead alone marks the planner changed and hands back the old value
    planner.changed.store (0);
    EXPECT_EQ (planner.setTimeline (100, 1000, 33.333333333333336, 0.25, rate), 0.5);
    EXPECT_EQ (planner.changed.load(), 1);
    EXPECT_EQ (planner.getSettings().lookaheadRevolutions, 0.25);
}

TEST_F (PlannerFeed, ResetFeedRestartsAtTheSideStart)
{
    feedRange (0, 150);
    planner.resetFeed();
    feedRange (150, 300); // the accumulator expects the side start again: 150 is mid-slot
    EXPECT_TRUE (stored (0));
    EXPECT_FALSE (stored (1));
    EXPECT_TRUE (stored (2));
}

TEST_F (PlannerFeed, SlotsFinishedWhileTheStoreIsHeldForAHandOverAreKept)
{
    // A copy of the planner is made and put in its place while the store stays held (engine work), or the
    // engine it feeds changes rate: the seconds of side time finished meanwhile all reach the store.
    for (const bool newRate : { false, true })
    {
        SCOPED_TRACE (newRate ? "new rate" : "copy");
        SidePlanner original;
        original.setTimeline (0, (std::int64_t) rate * 2, 33.333333333333336, 0.5, rate);
        auto copy = std::make_unique<SidePlanner>();
        auto* fed = &original;
        for (std::int64_t p = 0; p < 500; ++p)
            original.feed (0.1, 0.1, p);
        {
            const juce::SpinLock::ScopedLockType hold (original.getStoreLock());
            for (std::int64_t p = 500; p < 30500; ++p) // 300 slots, one and a half seconds of the side
                original.feed (0.1, 0.1, p);
            if (newRate)
            {
                original.setSampleRate (rate * 2.0);
            }
            else
            {
                copy->copyFrom (original);
                copy->takeFeedFrom (original);
                fed = copy.get();
            }
        }
        // The next slot finished writes them.
        const auto scale = newRate ? 2 : 1;
        for (std::int64_t p = 30500 * scale; p < 30700 * scale; ++p)
            fed->feed (0.1, 0.1, p);
        EXPECT_EQ (fed->getLevelStore().getStoredCount(), 307);
    }
}

TEST_F (PlannerFeed, WhatReachesAPlannerAfterItWasCopiedReachesTheCopyThatTakesItsPlace)
{
    SidePlanner::Settings settings;
    settings.land = 1.2e-5;
    planner.setSettings (settings);
    planner.setActive (true);
    feedRange (0, 300);
    SidePlanner copy;
    copy.copyFrom (planner);
    copy.setTimeline (0, (std::int64_t) rate * 3, 33.333333333333336, 0.5, rate); // a new span: no feed to continue

    // Delivered to the planner still in place: settings, clamps, the processor switch, and a new measuring
    // pass that met a busy store (it waits for the next slot or model pass).
    settings.land = 1.02e-4;
    planner.setSettings (settings);
    planner.setVelocityClamp (0.13, true);
    planner.setLateralClamp (5.0e-5, true);
    planner.setVerticalClamp (2.0e-5, true);
    planner.setProcessorActive (false);
    planner.setActive (false);
    {
        const juce::SpinLock::ScopedLockType hold (planner.getStoreLock());
        planner.clearFedMarks();
    }
    copy.takeFeedFrom (planner);
    copy.takeSettingsFrom (planner);

    EXPECT_EQ (copy.getSettings().land, 1.02e-4);
    EXPECT_EQ (copy.getTimeline().second, (std::int64_t) rate * 3) << "its own span";
    const auto clamps = copy.getClamps();
    EXPECT_EQ (clamps.velocity, 0.13);
    EXPECT_TRUE (clamps.velocityOn);
    EXPECT_EQ (clamps.lateral, 5.0e-5);
    EXPECT_EQ (clamps.vertical, 2.0e-5);
    EXPECT_FALSE (clamps.processorActive);
    EXPECT_FALSE (copy.isActive());
    copy.refresh(); // a model pass takes the clear of the fed bits it owes
    EXPECT_FALSE (copy.getLevelStore().isFed (1));
    EXPECT_TRUE (copy.getLevelStore().isStored (1));
}

// A new engine takes the disc over: the engine before feeds on at its rate while the feed is held, and the new
// one, whose latency may differ a little, goes on at the planner's rate where it left the slot under way. Slot
// k lies at [100 k, 100 k + 100) at 19500 Hz and at [200 k, 200 k + 200) at 39000 Hz.
TEST_F (PlannerFeed, AFeedHeldAcrossAChangeOfRateGoesOnInTheSlotUnderWay)
{
    const struct
    {
        const char* name;
        std::int64_t resumeAt; // the new engine's first position, at 39000 Hz
        bool slot2Stored, slot3Stored;
    } cases[] {
        { "on time", 580, true, true },
        { "a little late: the gap is taken as missing samples", 595, true, true },
        { "past the slot's end, a little: both slots go on", 610, true, true },
        { "early: it waits for where the slot stood", 560, true, true },
        { "too far on to bridge: slot 3 is entered in the middle", 640, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SidePlanner p;
        p.setTimeline (0, (std::int64_t) rate * 2, 33.333333333333336, 0.5, rate);
        p.resetFeed();
        for (std::int64_t i = 0; i < 230; ++i)
            p.feed (0.1, 0.1, i);

        p.setSampleRate (rate * 2.0, true);
        EXPECT_TRUE (p.isFeedHeld());
        EXPECT_EQ (p.getBeginSample(), 0);
        for (std::int64_t i = 230; i < 290; ++i) // the engine before, at its rate, to 90 % into slot 2
            p.feed (0.1, 0.1, i);

        p.releaseFeed (true);
        EXPECT_FALSE (p.isFeedHeld());
        for (std::int64_t i = c.resumeAt; i < 1000; ++i)
            p.feed (0.1, 0.1, i);

        const auto& store = p.getLevelStore();
        EXPECT_TRUE (store.isStored (0) && store.isStored (1));
        EXPECT_EQ (store.isStored (2), c.slot2Stored);
        EXPECT_EQ (store.isStored (3), c.slot3Stored);
        EXPECT_TRUE (store.isStored (4));
    }
}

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

TEST (SidePlannerFeedTest, ATimelineChangeKeepsEveryMeasuredSlotThatStillLiesInsideTheSide)
{
    // The side from sample 1000 to 3000 at 19500 Hz, slots 0..9 measured (a steady input rising through the
    // feed filter's integrator: every slot's levels its own). Slot i holds the side time from begin + i / 195 s.
    constexpr double rpm = 33.333333333333336;
    const auto measured = [] {
        auto p = std::make_unique<SidePlanner>();
        p->setTimeline (1000, 3000, rpm, 0.5, rate);
        for (std::int64_t i = 1000; i < 2000; ++i)
            p->feed (0.1, 0.1, i);
        return p;
    };
    const auto before = measured();
    const auto& was = before->getLevelStore();
    ASSERT_EQ (was.getStoredCount(), 10);

    const struct
    {
        const char* name;
        std::int64_t begin, end;
        double rate;
        std::int32_t slotCount;
        double moved; // slots the begin moved by: new slot i holds what old slot i + moved held
    } cases[] {
        { "the end moved earlier", 1000, 1550, rate, 6, 0.0 },
        { "the end moved later", 1000, 4000, rate, 30, 0.0 },
        { "the begin moved later", 1300, 3000, rate, 17, 3.0 },
        { "the begin moved earlier", 800, 3000, rate, 22, -2.0 },
        { "the begin moved by half a slot: the slots it straddles", 1050, 3000, rate, 20, 0.5 },
        { "the same span at twice the rate", 2000, 6000, rate * 2.0, 20, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = measured();
        p->setTimeline (c.begin, c.end, rpm, 0.5, c.rate);
        ASSERT_EQ (p->getSlotCount(), c.slotCount);
        const auto& store = p->getLevelStore();
        for (std::int32_t i = 0; i < c.slotCount; ++i)
        {
            const auto k = (std::int32_t) std::floor (i + c.moved);
            const bool straddles = c.moved != std::floor (c.moved);
            const bool expected = was.isStored (k) && (! straddles || was.isStored (k + 1));
            ASSERT_EQ (store.isStored (i), expected) << "slot " << i;
            if (! expected)
                continue;
            const auto next = straddles ? was.getSlot (k + 1) : was.getSlot (k);
            EXPECT_EQ (store.getSlot (i).lateralMax, std::max (was.getSlot (k).lateralMax, next.lateralMax)) << "slot " << i;
            EXPECT_EQ (store.getSlot (i).lateralMin, std::min (was.getSlot (k).lateralMin, next.lateralMin)) << "slot " << i;
            EXPECT_TRUE (store.isFed (i));
        }
    }

    // the lookahead alone marks the planner changed and hands back the old value
    auto p = measured();
    p->changed.store (0);
    EXPECT_EQ (p->setTimeline (1000, 3000, rpm, 0.25, rate), 0.5);
    EXPECT_EQ (p->changed.load(), 1);
    EXPECT_EQ (p->getSettings().lookaheadRevolutions, 0.25);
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

// Quality falls while the host plays: the side's planner goes from 192 to 96 kHz, the engine before feeding on at
// 192 kHz (its tail) while the new one warms the filter it goes on with. A copy of the planner with the side's
// new span takes its place during the tail (the span command, engine work for a new span, a restore): its feed
// must go on at the rate it is fed at, with a filter designed for that rate, up to and after a second change.
TEST (SidePlannerFeedTest, ACopyMadeWhileTheFeedIsHeldMeasuresATrueLevelAtEveryRateItIsFedAt)
{
    constexpr double before = 192000.0, after = 96000.0, rpm = 33.333333333333336;
    // A 1 kHz tone, where the feed filter is 0 dB, in positions of the rate fed at: lateralMax 0.5 in every slot.
    const auto tone = [] (std::int64_t p, double r) { return 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) p / r); };
    const auto feed = [&] (SidePlanner& s, double from, double to, double r) {
        for (auto p = (std::int64_t) (from * r); p < (std::int64_t) (to * r); ++p)
            s.feed (tone (p, r), tone (p, r), p);
    };
    const auto warmNext = [&] (SidePlanner& s, double from, double to, double r) {
        for (auto p = (std::int64_t) (from * r); p < (std::int64_t) (to * r); ++p)
            s.warmNextFeedFilter (tone (p, r), tone (p, r));
    };

    const struct
    {
        const char* name;
        double newBegin, newEnd;  // seconds: the copy's span
        double tailIntoCopy;      // seconds the engine before feeds the copy on (0: its tail ends at the exchange)
        double secondRate;        // a second change of rate after the first tail (0: none)
        size_t unmeasured;        // slots the change may cost: with a new begin, the one under way
    } cases[] {
        { "the same span, the tail ending at the exchange", 0.0, 4.0, 0.0, 0.0, 0 },
        { "the same span, the tail feeding the copy on", 0.0, 4.0, 0.2, 0.0, 0 },
        { "the end moved", 0.0, 3.5, 0.0, 0.0, 0 },
        { "the begin moved", 0.2, 4.0, 0.1, 0.0, 1 },
        { "a second change of rate in the first one's tail", 0.0, 4.0, 0.0, 48000.0, 0 },
        { "a second change to the rate before", 0.0, 4.0, 0.1, before, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SidePlanner planner;
        planner.setTimeline (0, (std::int64_t) (4.0 * before), rpm, 0.5, before);
        for (auto p = (std::int64_t) (-0.5 * before); p < 0; ++p) // the engine's warm-up
            planner.warmFeedFilter (tone (p, before), tone (p, before));
        feed (planner, 0.0, 1.0, before);

        planner.setSampleRate (after, true);
        feed (planner, 1.0, 1.5, before);
        warmNext (planner, 1.0, 1.5, after);

        auto copy = std::make_unique<SidePlanner>();
        {
            const juce::SpinLock::ScopedLockType hold (planner.getStoreLock());
            copy->copyFrom (planner);
            copy->setTimeline ((std::int64_t) (c.newBegin * after), (std::int64_t) (c.newEnd * after), rpm, 0.5, after);
            copy->takeFeedFrom (planner);
        }
        EXPECT_TRUE (copy->isFeedHeld()) << "the copy goes on where the planner it replaces was";
        double t = 1.5;
        feed (*copy, t, t + c.tailIntoCopy, before);
        warmNext (*copy, t, t + c.tailIntoCopy, after);
        t += c.tailIntoCopy;
        copy->releaseFeed (true);
        EXPECT_FALSE (copy->isFeedHeld());
        feed (*copy, t, t + 0.5, after);
        t += 0.5;
        auto rate = after;
        if (c.secondRate > 0.0)
        {
            copy->setSampleRate (c.secondRate, true);
            feed (*copy, t, t + 0.4, after);
            warmNext (*copy, t, t + 0.4, c.secondRate);
            copy->releaseFeed (true);
            rate = c.secondRate;
            t += 0.4;
        }
        feed (*copy, t, 3.5, rate);

        // Every slot the side holds from its start to where the feed stopped is measured, at the tone's level.
        const auto& store = copy->getLevelStore();
        const auto last = SidePlanner::slotIndexAtTime (3.5 - c.newBegin) - 1;
        std::vector<int> missing, wrong;
        for (std::int32_t i = 0; i < last; ++i)
        {
            if (! store.isStored (i))
                missing.push_back (i);
            else if (std::abs (store.getSlot (i).lateralMax - 0.5f) > 0.005f)
                wrong.push_back (i);
        }
        EXPECT_LE (missing.size(), c.unmeasured) << missing.size() << " slots unmeasured, the first " << missing.front();
        EXPECT_TRUE (wrong.empty()) << wrong.size() << " slots off the tone's level, the first " << wrong.front() << " at "
                                    << store.getSlot (wrong.front()).lateralMax;
    }
}

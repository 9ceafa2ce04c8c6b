/*
 * Checks the store of levels per slot, with its stored, fed and marker flags and the running sums
 * behind the average. Slots are written singly or loaded from a blob of floats; erasing, shrinking
 * and replacing must take the old values out of the sums again, or the average read for unmeasured
 * slots would drift.
 */
#include "disc/LevelSlotStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    LevelSlot makeSlot (float base)
    {
        // The values differ in sign or size, so that a mixed-up field shows. By index, 1 is the
        // lateral maximum, 3 the vertical minimum and 4 the lateral velocity.
        return { -base, base, 0.5f * base, -0.5f * base, 100.0f * base, 50.0f * base };
    }

    LevelSlotStore storeOf (std::int32_t n)
    {
        LevelSlotStore store;
        store.resize (n);
        return store;
    }
}

TEST (LevelSlotStoreTest, ReplacesASlotOnlyBeyondTheToleranceButAlwaysMarksItFed)
{
    auto store = storeOf (4);
    EXPECT_TRUE (store.setSlot (1, makeSlot (0.5f)));
    store.clearFedMarks();
    EXPECT_FALSE (store.isFed (1));

    auto nearly = makeSlot (0.5f);
    // The result tells whether the values were replaced, not whether the slot was fed: here it is
    // false, the old values stay, and the slot still counts as fed.
    nearly.lateralMax += 1.0f / 1024.0f; // exactly at the tolerance: kept
    nearly.lateralVelocity = 9999.0f;     // velocities never count
    EXPECT_FALSE (store.setSlot (1, nearly));
    EXPECT_FLOAT_EQ (store.getSlot (1).lateralMax, 0.5f);
    EXPECT_FLOAT_EQ (store.getSlot (1).lateralVelocity, 50.0f);
    EXPECT_TRUE (store.isFed (1));
    EXPECT_TRUE (store.fedChanged.load());

    auto moved = makeSlot (0.5f);
    // 0.002 is beyond the tolerance of 1/1024, about 0.00098, so the whole slot is replaced. The
    // sum must then be -0.252; with the old -0.25 left in, it would be -0.502.
    moved.verticalMin -= 0.002f;
    EXPECT_TRUE (store.setSlot (1, moved));
    EXPECT_EQ (store.getStoredCount(), 1);
    EXPECT_NEAR (store.getSum (3), moved.verticalMin, 1e-7); // the old values left the sums
}

TEST (LevelSlotStoreTest, UnmeasuredSlotsReadAsTheAverageAndMarkerSlotsAsSilence)
{
    auto store = storeOf (5);
    EXPECT_FLOAT_EQ (store.getOrAverage (2).lateralMax, 0.0f); // nothing stored yet

    store.setSlot (0, makeSlot (0.2f));
    store.setSlot (1, makeSlot (0.4f));
    store.setMarker (3, true);

    EXPECT_FLOAT_EQ (store.getOrAverage (1).lateralMax, 0.4f);
    // Slot 2 was not measured and reads (0.2 + 0.4) / 2 = 0.3. Slot 3 is just as empty, but its
    // marker makes it read zero.
    EXPECT_NEAR (store.getOrAverage (2).lateralMax, 0.3f, 1e-6);
    EXPECT_NEAR (store.getOrAverage (2).lateralVelocity, 30.0f, 1e-4);
    EXPECT_FLOAT_EQ (store.getOrAverage (3).lateralMax, 0.0f);

    store.clear();
    EXPECT_EQ (store.getStoredCount(), 0);
    EXPECT_TRUE (store.isMarker (3)); // clear keeps the markers
    EXPECT_FLOAT_EQ (store.getOrAverage (1).lateralMax, 0.0f);
}

TEST (LevelSlotStoreTest, ShrinkingErasesTheCutSlotsFromTheSums)
{
    auto store = storeOf (6);

    for (int i = 0; i < 6; ++i)
        store.setSlot (i, makeSlot (0.1f * (float) (i + 1)));

    store.resize (3);
    EXPECT_EQ (store.getStoredCount(), 3);
    // 0.1 + 0.2 + 0.3: the three slots cut off no longer count.
    EXPECT_NEAR (store.getSum (1), 0.6, 1e-6);

    store.resize (5);
    EXPECT_FALSE (store.isStored (4));
    // Still 0.6 / 3. The two slots gained are not stored and must not pull the average down to 0.6
    // / 5.
    EXPECT_NEAR (store.average().lateralMax, 0.2f, 1e-6);
}

// A store's vectors take new slots as the zeros their memory holds: what a shrink or a shorter copy left behind
// must not come back as the store grows again.
TEST (LevelSlotStoreTest, SlotsAStoreGrowsIntoAgainAreNewWhateverTheyHeldBefore)
{
    const auto full = [] {
        auto store = storeOf (8);
        for (int i = 0; i < 8; ++i)
        {
            store.setSlot (i, makeSlot (0.5f));
            store.setMarker (i, true);
        }
        return store;
    };
    auto shrunk = full();
    shrunk.resize (2);
    shrunk.resize (8);
    auto copied = full();
    copied = storeOf (2);
    copied.resize (8);

    for (const auto* store : { &shrunk, &copied })
    {
        // The shrunk store keeps its first two slots, while the other one took over a store with
        // nothing in it.
        EXPECT_EQ (store->getStoredCount(), store == &shrunk ? 2 : 0);
        for (int i = 2; i < 8; ++i)
        {
            EXPECT_FALSE (store->isStored (i) || store->isFed (i) || store->isMarker (i)) << i;
            for (int k = 0; k < LevelSlot::numValues; ++k)
                EXPECT_EQ (store->getSlot (i).get (k), 0.0f) << i;
        }
    }
}

TEST (LevelSlotStoreTest, BlobsRoundTripWithUnstoredSlotsAsMinusOne)
{
    auto store = storeOf (4);
    store.setSlot (0, makeSlot (0.25f));
    store.setSlot (2, makeSlot (0.75f));
    const auto blob = store.saveFloats();
    // A slot takes six floats or 24 bytes, so the group of slot 1 starts at byte 24.
    ASSERT_EQ (blob.getSize(), 4u * 24u);

    float group1[6];
    std::memcpy (group1, static_cast<const char*> (blob.getData()) + 24, sizeof (group1));

    for (auto v : group1)
        EXPECT_EQ (v, -1.0f);

    auto loaded = storeOf (4);
    loaded.setSlot (1, makeSlot (0.9f)); // replaced by the load
    EXPECT_EQ (loaded.loadFloats (blob), LevelSlotStore::LoadResult::loaded);
    EXPECT_EQ (loaded.getStoredCount(), 2);
    EXPECT_FALSE (loaded.isStored (1));
    // Loading marks the slots it fills as fed; those saved as -1 remain neither stored nor fed.
    EXPECT_TRUE (loaded.isFed (2));
    EXPECT_FALSE (loaded.isFed (3));
    EXPECT_FLOAT_EQ (loaded.getSlot (2).verticalVelocity, makeSlot (0.75f).verticalVelocity);
    EXPECT_NEAR (loaded.getSum (1), store.getSum (1), 1e-9);
    EXPECT_TRUE (loaded.saveFloats() == blob);
}

TEST (LevelSlotStoreTest, BlobsOfAnotherLengthKeepWhatFitsAndBadGroupsStayUnstored)
{
    // A side whose length changed since it was saved keeps the levels it can.
    auto source = storeOf (3);
    source.setSlot (0, makeSlot (0.2f));
    source.setSlot (2, makeSlot (0.5f));
    const auto blob = source.saveFloats();

    // 71 bytes hold two whole groups, so slot 2 is lost although only its last byte is missing.
    juce::MemoryBlock shortBlob (blob.getData(), blob.getSize() - 1);
    juce::MemoryBlock longBlob (blob);
    // A fourth group for a store of three slots: it is reported and otherwise ignored.
    longBlob.append (blob.getData(), 24);
    juce::MemoryBlock nanBlob (blob);
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // Byte 4 is the second float of slot 0. One bad value rejects that group, and the groups after
    // it still load.
    std::memcpy (static_cast<char*> (nanBlob.getData()) + 4, &nan, 4);

    struct Case { const char* name; const juce::MemoryBlock* blob; LevelSlotStore::LoadResult result; bool s0, s1, s2; };
    const Case cases[] = {
        { "exact",     &blob,      LevelSlotStore::LoadResult::loaded,        true,  false, true  },
        { "short",     &shortBlob, LevelSlotStore::LoadResult::truncated,     true,  false, false },
        { "long",      &longBlob,  LevelSlotStore::LoadResult::oversized,     true,  false, true  },
        { "nan group", &nanBlob,   LevelSlotStore::LoadResult::invalidValues, false, false, true  },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto target = storeOf (3);
        // Stored before the load in each case and absent from the blobs, so it must be gone
        // afterwards even when the result is not a plain success.
        target.setSlot (1, makeSlot (0.1f));
        EXPECT_EQ (target.loadFloats (*c.blob), c.result);
        EXPECT_EQ (target.isStored (0), c.s0);
        EXPECT_EQ (target.isStored (1), c.s1);
        EXPECT_EQ (target.isStored (2), c.s2);
        EXPECT_EQ (target.getStoredCount(), (int) c.s0 + (int) c.s1 + (int) c.s2);
    }

    auto target = storeOf (3);
    target.setSlot (0, makeSlot (0.1f));
    // An empty blob clears the store as well, but has its own result, unlike a full-length blob in
    // which no slot is stored.
    EXPECT_EQ (target.loadFloats (juce::MemoryBlock()), LevelSlotStore::LoadResult::empty);
    EXPECT_EQ (target.getStoredCount(), 0);
    EXPECT_EQ (target.loadFloats (storeOf (3).saveFloats()), LevelSlotStore::LoadResult::loaded);
    EXPECT_EQ (target.getStoredCount(), 0);
}

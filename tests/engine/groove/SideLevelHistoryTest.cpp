/*
 * Checks the coarse level history of a record side, which keeps peak and mean square per channel
 * for slots of three seconds. Blocks are recorded by host position, and a slot is stored once it
 * has been covered from its first frame to its last. Histories are built through a helper and
 * filled with constant levels, so expected values can be worked out by hand. Most tests use a rate
 * of 100 Hz, where a slot is just 300 frames. The saved form is a blob of four floats per slot.
 */
#include "engine/groove/SideLevelHistory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    // feeds `frames` frames of constant (left, right) from host position `from` in blocks of 32
    void feed (SideLevelHistory& history, std::int64_t from, std::int64_t frames, double left, double right)
    {
        StereoBlock block;

        for (std::int64_t done = 0; done < frames;)
        {
            // Slot lengths such as 300 are no multiple of 32, so the last block is cut short: nine
            // blocks of 32 and one of 12.
            block.count = (int) std::min<std::int64_t> (StereoBlock::maxFrames, frames - done);

            for (int j = 0; j < block.count; ++j)
                block.frames[j] = { left, right };

            history.record (block, from + done);
            done += block.count;
        }
    }

    SideLevelHistory makeHistory (double rate, std::int64_t start, double seconds)
    {
        SideLevelHistory history;
        // The rate comes first because the slot length in frames depends on it.
        history.setSampleRate (rate);
        history.resize (start, seconds);
        return history;
    }
}

TEST (SideLevelHistoryTest, SizesFollowRateAndDuration)
{
    auto history = makeHistory (44100.0, 0, 600.0);
    // 3 s at 44100 Hz are 132300 frames, 600 s hold 200 slots, and 200 slots of four 4-byte floats
    // take 3200 bytes.
    EXPECT_EQ (history.getSlotLength(), 132300);
    EXPECT_EQ (history.getSlotCount(), 200);
    EXPECT_EQ (history.saveFloats().getSize(), 3200u);
}

TEST (SideLevelHistoryTest, StoresAWholeSlotFromTheSideStart)
{
    auto history = makeHistory (100.0, 1000, 30.0); // 300 frames per slot
    feed (history, 1000, 300, 0.5, -0.5);

    const auto& slot = history.getSlot (0);
    EXPECT_DOUBLE_EQ (slot.peakLeft, 0.5);
    // The right channel was fed -0.5, so the peak is a magnitude.
    EXPECT_DOUBLE_EQ (slot.peakRight, 0.5);
    EXPECT_DOUBLE_EQ (slot.meanSquareLeft, 0.25);
    EXPECT_DOUBLE_EQ (slot.meanSquareRight, 0.25);
    EXPECT_TRUE (history.getSlot (1).isEmpty());
}

TEST (SideLevelHistoryTest, JumpIntoASlotWaitsForTheNextBoundary)
{
    auto history = makeHistory (100.0, 0, 30.0);
    // Covers frames 150 to 598. Slot 0 was entered half-way and is given up; slot 1 spans 300 to
    // 599 and still lacks its last frame.
    feed (history, 150, 449, 0.5, 0.5); // 1.5 s in, up to one frame short of slot 1's end
    EXPECT_TRUE (history.getSlot (0).isEmpty());
    EXPECT_TRUE (history.getSlot (1).isEmpty());

    feed (history, 599, 1, 0.5, 0.5);
    EXPECT_TRUE (history.getSlot (0).isEmpty());
    EXPECT_DOUBLE_EQ (history.getSlot (1).peakLeft, 0.5);
}

TEST (SideLevelHistoryTest, FramesBeforeTheSideStartAreSkipped)
{
    auto history = makeHistory (100.0, 100, 30.0);
    // The first block straddles the side start at frame 100. Adding its 16 early frames to a sum
    // divided by 300 would read about 0.853 instead of 0.81.
    feed (history, 84, 316, 0.9, 0.9); // 16 frames early, then one whole slot
    EXPECT_NEAR (history.getSlot (0).meanSquareLeft, 0.81, 1e-12);
}

TEST (SideLevelHistoryTest, PeakAndRmsOverValidSlots)
{
    auto history = makeHistory (100.0, 0, 30.0);
    double pl, pr, rl, rr;
    history.getPeakAndRms (pl, pr, rl, rr);
    // With no stored slot there is nothing to average, and the four results must be 0 rather than
    // the marker of empty slots or a division by zero.
    EXPECT_EQ (pl + pr + rl + rr, 0.0);

    feed (history, 0, 300, 0.5, 0.25);
    feed (history, 300, 300, 1.0, 0.0);
    history.getPeakAndRms (pl, pr, rl, rr);
    EXPECT_DOUBLE_EQ (pl, 1.0);
    EXPECT_DOUBLE_EQ (pr, 0.25);
    // Mean squares are averaged over the two stored slots, not the ten that exist: sqrt (1.25 / 2)
    // is about 0.79.
    EXPECT_DOUBLE_EQ (rl, std::sqrt ((0.25 + 1.0) / 2));
    EXPECT_DOUBLE_EQ (rr, std::sqrt (0.0625 / 2));

    history.clear();
    history.getPeakAndRms (pl, pr, rl, rr);
    EXPECT_EQ (pl + pr + rl + rr, 0.0);
}

TEST (SideLevelHistoryTest, BlobLayoutIsLittleEndianFloatsFourPerSlot)
{
    auto history = makeHistory (100.0, 0, 9.0);
    feed (history, 300, 300, 0.5, 0.25); // slot 1 only

    const auto blob = history.saveFloats();
    ASSERT_EQ (blob.getSize(), 48u);

    const auto* bytes = static_cast<const unsigned char*> (blob.getData());
    const auto floatAt = [bytes] (int index)
    {
        std::uint32_t bits = 0;

        // Assembling the value by shifts gives the same result on any host byte order, so the test
        // checks the stored layout and not the machine's own.
        for (int b = 0; b < 4; ++b)
            bits |= (std::uint32_t) bytes[4 * index + b] << (8 * b);

        float v;
        std::memcpy (&v, &bits, 4);
        return v;
    };

    // Per slot the order is peak left, peak right, mean square left, mean square right. Four times
    // -1 marks an empty slot, which no real level can produce.
    const float expected[] = { -1, -1, -1, -1, 0.5f, 0.25f, 0.25f, 0.0625f, -1, -1, -1, -1 };

    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (floatAt (i), expected[i]) << "float " << i;

    // -1.0f is 0xbf800000, stored low byte first
    EXPECT_EQ (bytes[0], 0x00);
    EXPECT_EQ (bytes[3], 0xbf);
}

TEST (SideLevelHistoryTest, BlobRoundTripsAndLoadsIntoShorterOrLongerHistories)
{
    auto source = makeHistory (100.0, 0, 9.0);
    feed (source, 0, 900, 0.3, 0.7);
    const auto blob = source.saveFloats();

    auto same = makeHistory (100.0, 0, 9.0);
    same.loadFloats (blob);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ ((float) same.getSlot (i).peakLeft, 0.3f);
        // 0.7 squared. The comparison is in float because the blob keeps no more precision than
        // that.
        EXPECT_FLOAT_EQ ((float) same.getSlot (i).meanSquareRight, 0.49f);
    }

    auto shorter = makeHistory (100.0, 0, 3.0);
    shorter.loadFloats (blob);
    // Loading does not change the size: the two surplus slots of the blob are ignored.
    EXPECT_EQ (shorter.getSlotCount(), 1);
    EXPECT_FLOAT_EQ ((float) shorter.getSlot (0).peakRight, 0.7f);

    auto longer = makeHistory (100.0, 0, 15.0);
    longer.loadFloats (blob);
    EXPECT_FALSE (longer.getSlot (2).isEmpty());
    EXPECT_TRUE (longer.getSlot (3).isEmpty());

    // a truncated blob: whole groups only; less than one group leaves everything empty
    juce::MemoryBlock partial (blob.getData(), 20);
    same.loadFloats (partial);
    EXPECT_FALSE (same.getSlot (0).isEmpty());
    EXPECT_TRUE (same.getSlot (1).isEmpty());

    same.loadFloats (juce::MemoryBlock (blob.getData(), 12));
    EXPECT_TRUE (same.getSlot (0).isEmpty());
}

TEST (SideLevelHistoryTest, ResizeKeepsExistingSlots)
{
    auto history = makeHistory (100.0, 0, 6.0);
    feed (history, 0, 300, 0.5, 0.5);
    // The side start stays the same, so slot 0 still covers the same frames, and the added slots
    // begin empty.
    history.resize (0, 12.0);
    EXPECT_EQ (history.getSlotCount(), 4);
    EXPECT_DOUBLE_EQ (history.getSlot (0).peakLeft, 0.5);
    EXPECT_TRUE (history.getSlot (3).isEmpty());
}

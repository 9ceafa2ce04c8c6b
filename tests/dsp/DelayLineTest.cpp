/*
 * Checks what a ring of delayed samples gives back, in mono and in stereo. The usual path is
 * setDelay() for length and fill, process() with numbered samples, then a resize or a copy; the
 * next outputs are the held samples, oldest first, and so show which history survived. Passing 0
 * for seconds and rate makes the third argument the whole length. Outputs are compared exactly,
 * since a delay moves samples without computing on them.
 */
#include "dsp/DelayLine.h"
#include "dsp/StereoDelayLine.h"
#include "tests/support/TestSupport.h"

namespace
{
    // Input and output are one buffer here, so process() has to read an input before it writes
    // over it. Taking x by value leaves the caller's samples as they were.
    std::vector<double> run (DelayLine& d, std::vector<double> x)
    {
        d.process (x.data(), x.data(), (int) x.size());
        return x;
    }
}

TEST (DelayLine, GrowingKeepsHistoryAtTheTopAndFillsBelow)
{
    DelayLine d;
    d.setDelay (0, 0, 3, 0.0);
    run (d, { 1, 2, 3 });
    d.setDelay (0, 0, 5, -1.0);
    // The two added places are the oldest, so the new fill comes out twice before 1, 2, 3. Inputs
    // 4 to 8 are all still in the ring at the end.
    EXPECT_EQ (run (d, { 4, 5, 6, 7, 8 }), (std::vector<double> { -1, -1, 1, 2, 3 }));
}

TEST (DelayLine, ShrinkingKeepsTheNewestHistory)
{
    DelayLine d;
    d.setDelay (0, 0, 5, 0.0);
    run (d, { 1, 2, 3, 4, 5, 6, 7 }); // position is now mid-ring: 3..7 held, oldest at slot 2
    d.setDelay (0, 0, 3, 0.0);
    // Of the held 3..7 the newest three stay: 5, 6, 7 come out, then 8, the first input after the
    // resize, three samples late.
    EXPECT_EQ (run (d, { 8, 9, 10, 11 }), (std::vector<double> { 5, 6, 7, 8 }));
}

TEST (DelayLine, UnchangedLengthChangesNothingEvenWithAnotherFill)
{
    DelayLine d;
    d.setDelay (0, 0, 2, 0.0);
    run (d, { 1, 2, 3 });
    // The fill is only for places that a resize adds. With none added, the held 2 and 3 come out
    // and 99 does not appear.
    d.setDelay (0, 0, 2, 99.0);
    EXPECT_EQ (run (d, { 4, 5 }), (std::vector<double> { 2, 3 }));
}

TEST (DelayLine, LengthIsTheCeilingOfSecondsTimesRatePlusExtra)
{
    DelayLine d;
    d.setDelay (0.001, 44100.0, 2, 0.0); // 44.1 -> 45
    EXPECT_EQ (d.getLength(), 47u);
    d.setDelay (0.001, 48000.0, 0, 0.0); // exactly 48
    EXPECT_EQ (d.getLength(), 48u);
    // A negative time counts as zero samples, which leaves just the extra 1.
    d.setDelay (-1.0, 48000.0, 1, 0.0);
    EXPECT_EQ (d.getLength(), 1u);
}

TEST (DelayLine, ZeroLengthPassesThroughBetweenDistinctBuffers)
{
    // Without a setDelay() call the length is 0. The output starts as zeros, so a process() that
    // left out the copy would show here, while in place it would go unnoticed.
    DelayLine d;
    const std::vector<double> in { 1, 2, 3 };
    std::vector<double> out (3, 0.0);
    d.process (in.data(), out.data(), 3);
    EXPECT_EQ (out, in);
}

TEST (DelayLine, AnyBlockSplitAndEitherBufferLayoutGiveTheSameSignal)
{
    const auto x = testsupport::sweep (20.0, 20000.0, 48000.0, 500);

    // Together with the block sizes below, these cover calls shorter than the ring, as long as it,
    // and many times longer: 500 samples through a length of 1 wrap in every step.
    for (std::uint32_t length : { 1u, 3u, 7u, 8u, 31u, 100u })
    {
        std::vector<double> expected (x.size());
        for (size_t i = 0; i < x.size(); ++i)
            expected[i] = i >= length ? x[i - length] : 0.0;

        for (int blockSize : { 1, 3, 32, 33, 500 })
        {
            DelayLine inPlace, separate;
            inPlace.setDelay (0, 0, length, 0.0);
            separate.setDelay (0, 0, length, 0.0);
            auto a = x;
            std::vector<double> b (x.size());

            for (size_t start = 0; start < x.size(); start += (size_t) blockSize)
            {
                // The last call takes what is left: 500 samples in blocks of 33 end with one of 5.
                const auto n = (int) std::min ((size_t) blockSize, x.size() - start);
                inPlace.process (a.data() + start, a.data() + start, n);
                separate.process (x.data() + start, b.data() + start, n);
            }

            EXPECT_EQ (a, expected) << "length " << length << " block " << blockSize;
            EXPECT_EQ (b, expected) << "length " << length << " block " << blockSize;
        }
    }
}

TEST (StereoDelayLine, DelaysBothLanesAndKeepsHistoryOnResize)
{
    StereoDelayLine d;
    d.setDelay (0, 0, 2, { 0, 0 });

    StereoBlock b;
    b.count = 3;
    b.frames[0] = { 1, -1 };
    b.frames[1] = { 2, -2 };
    b.frames[2] = { 3, -3 };
    d.process (b);
    EXPECT_EQ (b.frames[0], StereoFrame (0, 0));
    EXPECT_EQ (b.frames[2], StereoFrame (1, -1));

    // At length 2 the ring now holds (2, -2) and (3, -3). Growing to 4 puts two fill frames ahead
    // of them, so the third output is (2, -2).
    d.setDelay (0, 0, 4, { 7, 8 });
    b.frames[0] = b.frames[1] = b.frames[2] = { 0, 0 };
    d.process (b);
    EXPECT_EQ (b.frames[0], StereoFrame (7, 8));
    EXPECT_EQ (b.frames[1], StereoFrame (7, 8));
    EXPECT_EQ (b.frames[2], StereoFrame (2, -2));
}

TEST (StereoDelayLine, MovesOwnership)
{
    StereoDelayLine a;
    a.setDelay (0, 0, 3, { 1, 1 });
    StereoDelayLine b (std::move (a));
    EXPECT_EQ (a.getLength(), 0u);
    EXPECT_EQ (b.getLength(), 3u);
}

TEST (DelayLine, ProcessSampleContinuesWhereBlocksLeaveOffAndPassesThroughAtLengthZero)
{
    for (std::uint32_t length : { 0u, 1u, 3u, 7u })
    {
        DelayLine blocks, mixed;
        blocks.setDelay (0, 0, length, -1.0);
        mixed.setDelay (0, 0, length, -1.0);

        // Blocks and single samples interleaved around the ring several times.
        double next = 0.0;
        // These 25 inputs go more than three times around a ring of 7. The 9 is longer than any of
        // the lengths, and the single samples meet the ring at different places.
        for (int count : { 2, 1, 5, 1, 1, 9, 1, 4, 1 })
        {
            std::vector<double> in ((size_t) count), a ((size_t) count), b ((size_t) count);
            for (auto& x : in)
                x = next += 1.0;

            blocks.process (in.data(), a.data(), count);
            if (count == 1)
                b[0] = mixed.processSample (in[0]);
            else
                mixed.process (in.data(), b.data(), count);

            EXPECT_EQ (a, b) << "length " << length << ", at input " << next;
        }
    }
}

TEST (DelayLine, ACopyTakesTheNewestHistoryWhereverTheRingStands)
{
    // Every place of the source's oldest input, into shorter, equal and longer delays.
    for (std::uint32_t targetLength : { 3u, 5u, 8u })
        for (int fed = 0; fed <= 12; ++fed)
        {
            SCOPED_TRACE ("target " + std::to_string (targetLength) + ", fed " + std::to_string (fed));
            DelayLine source, target;
            source.setDelay (0, 0, 5, 0.0);
            target.setDelay (0, 0, targetLength, 0.0);
            std::vector<double> timeline (5, 0.0); // what the source holds, oldest first
            for (int i = 1; i <= fed; ++i)
            {
                run (source, { (double) i });
                timeline.push_back (i);
            }
            target.copyHistoryFrom (source, -1.0);

            // With target 8 after 2 inputs, the source holds 0, 0, 0, 1, 2 and three fills of -1
            // go before them. With target 3 after 7 inputs, only 5, 6, 7 are kept.
            const auto kept = std::min<std::uint32_t> (5, targetLength);
            std::vector<double> expected (targetLength - kept, -1.0);
            expected.insert (expected.end(), timeline.end() - kept, timeline.end());
            // As many inputs as the target is long push out exactly its history, so a 100 in the
            // result would mean a wrong length.
            EXPECT_EQ (run (target, std::vector<double> (targetLength, 100.0)), expected);
        }
}

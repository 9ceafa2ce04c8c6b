#include "dsp/StereoCappedDelayLine.h"
#include "dsp/StereoDelayLine.h"
#include "tests/support/TestSupport.h"

#include <random>
#include <vector>

// A length change between blocks sounds as a delay line resized with its newest history kept (zeros below
// it), whatever was played before, however long the blocks, and after a reset.
TEST (StereoCappedDelayLine, SoundsAsADelayLineResizedWithItsHistoryKept)
{
    struct Step
    {
        std::uint32_t length; // 0: pass-through; ~0: a reset instead of a new length
        int frames;           // played afterwards, in blocks of up to 32
    };
    constexpr std::uint32_t reset = ~0u;
    const std::vector<std::vector<Step>> cases {
        { { 100, 250 }, { 300, 500 }, { 40, 90 } },           // longer, then shorter than it held
        { { 300, 1000 }, { 7, 5 }, { 300, 40 }, { 301, 700 } }, // shorter, back while the gap still plays
        { { 0, 50 }, { 64, 100 }, { 0, 10 }, { 500, 600 } },   // pass-through between, the capacity itself
        { { 200, 300 }, { reset, 0 }, { 250, 400 }, { 1, 33 } }, // a reset, then longer and very short
    };
    std::mt19937 random (7);
    std::uniform_real_distribution<double> sample (-1.0, 1.0);

    for (std::size_t c = 0; c < cases.size(); ++c)
    {
        SCOPED_TRACE (c);
        StereoCappedDelayLine capped;
        ASSERT_TRUE (capped.setCapacity (500));
        StereoDelayLine reference;
        for (const auto& step : cases[c])
        {
            if (step.length == reset)
            {
                capped.reset();
                reference.reset();
            }
            else
            {
                capped.setLength (step.length);
                reference.setDelay (0.0, 0.0, step.length, {});
                EXPECT_EQ (capped.getLength(), step.length);
            }
            for (int done = 0; done < step.frames;)
            {
                StereoBlock a, b;
                a.count = b.count = std::min (32, step.frames - done);
                for (int i = 0; i < a.count; ++i)
                    a.frames[i] = b.frames[i] = { sample (random), sample (random) };
                capped.process (a);
                reference.process (b);
                for (int i = 0; i < a.count; ++i)
                {
                    ASSERT_EQ (a.frames[i].left, b.frames[i].left) << "frame " << done + i;
                    ASSERT_EQ (a.frames[i].right, b.frames[i].right) << "frame " << done + i;
                }
                done += a.count;
            }
        }
    }
}

TEST (StereoCappedDelayLine, ALengthBeyondTheCapacityIsTheCapacityAndNoCapacityPassesThrough)
{
    StereoCappedDelayLine d;
    d.setLength (10);
    EXPECT_EQ (d.getLength(), 0u);
    StereoBlock block;
    block.count = 1;
    block.frames[0] = { 0.5, -0.5 };
    d.process (block);
    EXPECT_EQ (block.frames[0].left, 0.5);

    ASSERT_TRUE (d.setCapacity (16));
    d.setLength (40);
    EXPECT_EQ (d.getLength(), 16u);
    ASSERT_TRUE (d.setCapacity (8)); // a smaller ring takes the length down with it
    EXPECT_EQ (d.getLength(), 8u);
}

/*
 * Checks block arithmetic, mid/side gains and lane operations on small values worked out by hand.
 * Blocks carry a count, and the arithmetic must stop there, so some tests plant a value just past
 * it and look at it again afterwards. The operations change the block they are called on, except
 * difference, which writes to a separate block; later expectations therefore build on earlier
 * calls.
 */
#include "dsp/MonoBlock.h"
#include "dsp/StereoBlock.h"
#include "tests/support/TestSupport.h"

#include <limits>

namespace
{
    // Count doubles as the next free index, so it must start at zero, and the list must fit in the
    // block.
    StereoBlock makeBlock (std::initializer_list<StereoFrame> frames)
    {
        StereoBlock b;
        for (auto f : frames)
            b.frames[b.count++] = f;
        return b;
    }
}

TEST (StereoBlock, ArithmeticWorksOverTheValidFramesOnly)
{
    auto a = makeBlock ({ { 1, 2 }, { 3, 4 }, { 5, 6 } });
    a.frames[3] = { 100, 100 }; // beyond count: must stay untouched
    const auto b = makeBlock ({ { 10, 20 }, { 30, 40 }, { 50, 60 } });

    a.add (b);
    EXPECT_EQ (a.frames[2], StereoFrame (55, 66));
    a.subtract (b);
    EXPECT_EQ (a.frames[1], StereoFrame (3, 4));
    a.multiply (-2.0);
    EXPECT_EQ (a.frames[0], StereoFrame (-2, -4));
    EXPECT_EQ (a.frames[3], StereoFrame (100, 100));

    StereoBlock out;
    // This is b minus a, and a is by now scaled by -2: its last frame is (-10, -12), so 50 + 10
    // and 60 + 12 give (60, 72). The count of out comes from the call.
    b.difference (a, out);
    EXPECT_EQ (out.count, 3);
    EXPECT_EQ (out.frames[2], StereoFrame (60, 72));
}

TEST (StereoBlock, MidSideGain)
{
    auto b = makeBlock ({ { 1, 0 } });
    // Mid is (1 + 0) / 2 = 0.5 and goes to both lanes, while the side is muted.
    b.applyMidSideGain (1.0, 0.0);
    EXPECT_EQ (b.frames[0], StereoFrame (0.5, 0.5));

    b = makeBlock ({ { 1, -3 } });
    // Equal gains scale the frame: mid -1 and side 2 become -2 and 4, and their sum and difference
    // are 2 and -6.
    b.applyMidSideGain (2.0, 2.0);
    EXPECT_EQ (b.frames[0], StereoFrame (2, -6));

    b = makeBlock ({ { 0.1, 0.7 } });
    b.applyMidSideGain (1.0, 1.0);
    EXPECT_EQ (b.frames[0], StereoFrame (0.1, 0.7)); // bit-exact: nothing is computed

    // Side only: (L - R) / 2 in L, its negative in R.
    b = makeBlock ({ { 1, 0.5 } });
    b.applyMidSideGain (0.0, 1.0);
    EXPECT_EQ (b.frames[0], StereoFrame (0.25, -0.25));

    // A NaN gain is never mistaken for unity.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    b = makeBlock ({ { 1, 1 } });
    b.applyMidSideGain (nan, nan);
    EXPECT_TRUE (std::isnan (b.frames[0].left));
    b = makeBlock ({ { 1, 1 } });
    // One gain is unity here, so a shortcut that tested just the mid gain would miss the NaN.
    b.applyMidSideGain (1.0, nan);
    EXPECT_TRUE (std::isnan (b.frames[0].right));
}

TEST (StereoFrame, LaneOperations)
{
    const StereoFrame f { 1, 2 };
    EXPECT_EQ (f.swapped(), StereoFrame (2, 1));
    EXPECT_EQ (f.leftToBoth(), StereoFrame (1, 1));
    EXPECT_EQ (f.rightToBoth(), StereoFrame (2, 2));
    EXPECT_EQ (f * f + f, StereoFrame (2, 6));
}

TEST (MonoBlock, ArithmeticWorksOverTheValidSamplesOnly)
{
    MonoBlock a, b, out;
    a.count = b.count = 2;
    a.samples[0] = 1; a.samples[1] = 2; a.samples[2] = 7;
    b.samples[0] = 5; b.samples[1] = 9;

    a.add (b);
    // Halves the sums 6 and 11 to 3 and 5.5, so the difference below is 9 - 5.5 = 3.5.
    a.multiply (0.5);
    EXPECT_EQ (a.samples[0], 3.0);
    EXPECT_EQ (a.samples[1], 5.5);
    EXPECT_EQ (a.samples[2], 7.0);

    b.difference (a, out);
    EXPECT_EQ (out.count, 2);
    EXPECT_EQ (out.samples[1], 3.5);
}

/*
 * Drives a SwitchRamp with constant dry and wet signals and checks the blend it writes, frame by
 * frame. setOff picks the target side, and each processed frame moves the ramp one step towards it
 * over the set length. The ramp keeps its position between calls, so the tests read it in
 * sequence: choose the length, switch, then process.
 */
#include "dsp/SwitchRamp.h"
#include "tests/support/TestSupport.h"

namespace
{
    // Feeds single frames of dry and wet and returns the left output of each.
    std::vector<double> mixFrames (SwitchRamp& ramp, double dry, double wet, int frames)
    {
        std::vector<double> out;
        for (int i = 0; i < frames; ++i)
        {
            StereoBlock d, w;
            d.count = w.count = 1;
            d.frames[0] = StereoFrame::broadcast (dry);
            w.frames[0] = StereoFrame::broadcast (wet);
            ramp.process (d, w);
            // process writes its result into the wet block, so the output is read from there and
            // not from a return value.
            out.push_back (w.frames[0].left);
            EXPECT_EQ (w.frames[0].left, w.frames[0].right);
        }
        return out;
    }
}

TEST (SwitchRamp, NewRampIsFullyDryWith1600Frames)
{
    SwitchRamp r;
    EXPECT_TRUE (r.isFullyOff());
    EXPECT_EQ (r.getLength(), 1600u);
    EXPECT_EQ (mixFrames (r, 0.25, 9.0, 2), (std::vector<double> { 0.25, 0.25 }));
}

TEST (SwitchRamp, RampsLinearlyToWetAndBackToDry)
{
    SwitchRamp r;
    r.setLength (4);
    r.setOff (false);
    // Each frame is mixed before the position moves, so the first one is still fully dry. With
    // length 4 the dry share runs 4/4, 3/4, 2/4, 1/4, and then stays at 0.
    EXPECT_EQ (mixFrames (r, 1.0, 0.0, 6), (std::vector<double> { 1, 0.75, 0.5, 0.25, 0, 0 }));
    EXPECT_TRUE (r.isFullyOn());

    r.setOff (true);
    EXPECT_EQ (mixFrames (r, 1.0, 0.0, 6), (std::vector<double> { 0, 0.25, 0.5, 0.75, 1, 1 }));
    EXPECT_TRUE (r.isFullyOff());
}

TEST (SwitchRamp, FullyOnLeavesWetAloneAndSetLengthSnapsToTheTarget)
{
    SwitchRamp r;
    r.setOff (false);
    r.setLength (10);
    EXPECT_TRUE (r.isFullyOn());
    EXPECT_EQ (mixFrames (r, 1.0, 0.5, 1), (std::vector<double> { 0.5 }));

    r.setOff (true);
    mixFrames (r, 0.0, 0.0, 3);
    // The position counts down towards dry: 10 when fully on, and 7 after three frames.
    EXPECT_EQ (r.getPosition(), 7u);
    r.setLength (20); // mid-transition toward dry: snaps to dry
    EXPECT_TRUE (r.isFullyOff());
}

TEST (SwitchRamp, FullyOffCopiesTheDryBlockIncludingItsCount)
{
    SwitchRamp r;
    StereoBlock dry, wet;
    dry.count = 5;
    dry.frames[4] = { 3, 4 };
    wet.count = 2;
    r.process (dry, wet);
    EXPECT_EQ (wet.count, 5);
    EXPECT_EQ (wet.frames[4], StereoFrame (3, 4));
}

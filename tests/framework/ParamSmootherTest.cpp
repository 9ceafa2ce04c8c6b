/*
 * Checks how a ramp's step count follows from the sample rate and the ramp's length, and what a
 * reset leaves behind.
 */
#include "framework/ParamSmoother.h"
#include "tests/support/TestSupport.h"

TEST (ParamSmoother, StepCountsFollowTheRate)
{
    ParamSmoother s;
    // A tenth of a second at 44100: 0.1 * 44100 = 4410.
    EXPECT_EQ (s.steps, 4410);
    EXPECT_DOUBLE_EQ (s.stepSize, 1.0 / 4410.0);
    for (auto [rate, steps] : std::vector<std::pair<double, int>> { { 22050, 2205 }, { 32000, 3200 }, { 44100, 4410 }, { 48000, 4800 },
                                                                   { 88200, 8820 }, { 96000, 9600 }, { 176400, 17640 }, { 192000, 19200 } })
    {
        s.setRate (rate);
        EXPECT_EQ (s.steps, steps) << rate;
    }
    s.setRate (0.0);
    EXPECT_EQ (s.steps, 1) << "never a zero step count";
}

TEST (ParamSmoother, ResetStopsTheRamp)
{
    auto smoothers = ParamSmoother::makeArray (3, 0.05);
    EXPECT_EQ (smoothers[2].steps, 2205);
    smoothers[1].active = true;
    smoothers[1].remaining = 7;
    smoothers[1].target = 0.25;
    ParamSmoother::resetAll (smoothers);
    EXPECT_FALSE (smoothers[1].active);
    EXPECT_EQ (smoothers[1].remaining, 0);
    // The reset jumps to the target instead of stopping partway.
    EXPECT_EQ (smoothers[1].current, 0.25);
}

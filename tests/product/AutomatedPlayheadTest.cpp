/*
 * Checks how a playhead is derived from an automated position, and how a time is matched to a disc
 * side. The clock takes positions with a millisecond timestamp; reads sit between beginBlock and
 * endBlock, and endBlock advances the prediction that the next moving block may continue from.
 */
#include "product/AutomatedPlayhead.h"
#include "product/SideUnderPlayhead.h"

#include <gtest/gtest.h>

#include <vector>

TEST (AutomatedPlayhead, PositionIsHalfAnHourOfAutomation)
{
    AutomatedPlayhead clock;
    clock.setNormalisedPosition (0.5, 48000.0, 1000);
    // Full scale is 1800 s, so 0.5 is 900 s, times 48000 = 43200000 samples.
    EXPECT_EQ (clock.getPosition(), 43200000);
    clock.setNormalisedPosition (1.0, 44100.0, 1000);
    EXPECT_EQ (clock.getPosition(), 1800 * 44100);
}

TEST (AutomatedPlayhead, PlaysWhileMovingAndContinuesFromThePrediction)
{
    const double rate = 48000.0;
    AutomatedPlayhead clock;
    clock.setNormalisedPosition (10.0 / 1800.0, rate, 5000); // 10 s

    clock.beginBlock();
    auto r = clock.read (5050, rate);
    EXPECT_TRUE (r.playing);
    EXPECT_EQ (r.timeInSamples, 480000);
    clock.endBlock (512);

    // No new automation yet: the next block continues where the last one ended.
    clock.beginBlock();
    r = clock.read (5060, rate);
    // Only 60 ms have passed since the last move, so the missing new position stops playback here,
    // not the timeout checked further down.
    EXPECT_FALSE (r.playing) << "the position stood still over the whole block";

    clock.setNormalisedPosition (10.002 / 1800.0, rate, 5070);
    clock.beginBlock();
    r = clock.read (5075, rate);
    EXPECT_TRUE (r.playing);
    // The automation says 10.002 s, sample 480096, and the prediction 480512. They differ by 416
    // samples, under the 4800 that make 0.1 s.
    EXPECT_EQ (r.timeInSamples, 480000 + 512) << "the prediction, within 0.1 s of the automation";
    EXPECT_DOUBLE_EQ (r.timeInSeconds, (480000 + 512) / rate);
    clock.endBlock (512);

    // A jump further than 0.1 s: the automation wins.
    clock.setNormalisedPosition (60.0 / 1800.0, rate, 5080);
    clock.beginBlock();
    EXPECT_EQ (clock.read (5085, rate).timeInSamples, 60 * 48000);

    // More than 99 ms after the last move: stopped at the last automated position.
    r = clock.read (5080 + 100, rate);
    EXPECT_FALSE (r.playing);
    EXPECT_EQ (r.timeInSamples, 60 * 48000);
    // The limit is inclusive: 99 ms still plays, 100 ms does not.
    EXPECT_TRUE (clock.read (5080 + 99, rate).playing);
}

TEST (SideUnderPlayhead, FirstSideWithinItsSpanOrTwoSecondLeadIn)
{
    const std::vector<std::pair<double, double>> sides { { 0.0, 60.0 }, { 120.0, 180.0 }, { 100.0, 200.0 } };
    auto find = [&] (double t) { return findSideUnderPlayhead ((int) sides.size(), t, [&] (int i) { return sides[(size_t) i]; }); };
    EXPECT_EQ (find (-2.0), 0);
    EXPECT_EQ (find (-2.001), -1);
    EXPECT_EQ (find (60.0), 0);
    EXPECT_EQ (find (90.0), -1);
    // Exactly two seconds before side 2 begins; side 1's lead-in only starts at 118.
    EXPECT_EQ (find (98.0), 2);
    EXPECT_EQ (find (119.0), 1) << "the lowest index wins where spans overlap";
    EXPECT_EQ (find (190.0), 2);
    EXPECT_EQ (findSideUnderPlayhead (0, 1.0, [] (int) { return std::pair<double, double> {}; }), -1);
}

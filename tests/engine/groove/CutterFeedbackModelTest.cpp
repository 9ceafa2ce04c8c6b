#include "engine/groove/CutterFeedbackModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr double rate = 176400.0;

    // runs a stereo sine (same on both channels) through the model; returns the interleaved output
    std::vector<StereoFrame> run (CutterFeedbackModel& model, int frames, double amplitude, bool breaker,
                                  double frequency = 1000.0)
    {
        std::vector<StereoFrame> out;
        StereoBlock block;

        for (int done = 0; done < frames; done += StereoBlock::maxFrames)
        {
            block.count = StereoBlock::maxFrames;

            for (int i = 0; i < block.count; ++i)
                block.frames[i] = StereoFrame::broadcast (amplitude * std::sin (2.0 * 3.141592653589793 * frequency * (done + i) / rate));

            model.process (block, breaker);
            out.insert (out.end(), block.frames, block.frames + block.count);
        }

        return out;
    }
}

TEST (CutterFeedbackModelTest, SameSeedSameSignalAndChannelsDiffer)
{
    CutterFeedbackModel a, b, other;
    a.prepare (rate, 42);
    b.prepare (rate, 42);
    other.prepare (rate, 43);

    const auto outA = run (a, 4096, 0.3, false);
    const auto outB = run (b, 4096, 0.3, false);
    const auto outOther = run (other, 4096, 0.3, false);

    double channelDifference = 0.0, seedDifference = 0.0;

    for (size_t i = 0; i < outA.size(); ++i)
    {
        ASSERT_EQ (outA[i], outB[i]);
        ASSERT_TRUE (std::isfinite (outA[i].left) && std::isfinite (outA[i].right));
        channelDifference = std::max (channelDifference, std::abs (outA[i].left - outA[i].right));
        seedDifference = std::max (seedDifference, std::abs (outA[i].left - outOther[i].left));
    }

    EXPECT_GT (channelDifference, 1e-6);
    EXPECT_GT (seedDifference, 1e-6);

    // the drive draws stay within their 3 dB spans
    EXPECT_GE (a.getDriveGain(), std::pow (10.0, 10.0 / 20.0));
    EXPECT_LT (a.getDriveGain(), std::pow (10.0, 13.0 / 20.0));
    EXPECT_GE (a.getDrivePoint(), std::pow (10.0, 22.0 / 20.0));
}

TEST (CutterFeedbackModelTest, SilenceStaysSilent)
{
    CutterFeedbackModel model;
    model.prepare (rate, 7);

    for (auto breaker : { false, true })
        for (const auto& frame : run (model, 2048, 0.0, breaker))
            ASSERT_EQ (frame, StereoFrame {});
}

TEST (CutterFeedbackModelTest, AMidBandSinePassesAtAboutUnityGain)
{
    CutterFeedbackModel model;
    model.prepare (rate, 3);
    const auto out = run (model, (int) rate, 0.1, false);

    double peak = 0.0;

    for (size_t i = out.size() / 2; i < out.size(); ++i)
        peak = std::max (peak, std::abs (out[i].left));

    // emphasis and de-emphasis cancel at 1 kHz; the head adds only its tolerances there
    EXPECT_NEAR (peak, 0.1, 0.02);
}

TEST (CutterFeedbackModelTest, BreakerHoldsASuddenBurstNearItsEnvelope)
{
    // a quiet lead-in sets the envelope low, then a one-sample burst arrives: unclamped, the shelves
    // cancel and the low shape passes about 0.09 of it; clamped, it is held near 30 dB above the
    // envelope (about 0.02)
    const auto burstPeak = [] (double burst)
    {
        CutterFeedbackModel model;
        model.prepare (rate, 5);
        StereoBlock block;
        block.count = StereoBlock::maxFrames;

        for (int i = 0; i < block.count; ++i)
            block.frames[i] = StereoFrame::broadcast (i == block.count - 1 ? burst : 1e-4);

        model.clampToEnvelope (block);
        double peak = 0.0;

        for (int i = 0; i < block.count; ++i)
            peak = std::max (peak, std::abs (block.frames[i].left));

        return peak;
    };

    const auto large = burstPeak (1.0);
    ASSERT_TRUE (std::isfinite (large));
    EXPECT_LT (large, 0.03);
    EXPECT_GT (large, 0.0);
}

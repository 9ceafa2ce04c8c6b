/*
 * Designs halfband filters and compares their interpolation and decimation with sums over the full
 * prototype, which spell out the work the filter shortens by keeping just the centre tap and the
 * odd taps. Interpolation takes one pushed frame and gives two; decimation takes two and gives
 * one, after design and prepareDecimation have been called. The last test runs the block forms
 * beside the per-frame forms and demands equal values, with both filters fed the same stretches in
 * the same order.
 */
#include "dsp/HalfbandFilter.h"
#include "dsp/WindowedSinc.h"
#include "tests/support/TestSupport.h"

#include <random>
#include <vector>

namespace
{
    std::vector<StereoFrame> randomFrames (size_t n, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> dist (-1.0, 1.0);
        std::vector<StereoFrame> x (n);

        for (auto& f : x)
            f = { dist (rng), dist (rng) };

        return x;
    }
}

TEST (HalfbandFilter, TwentyFiveTapsKeepTheCentreAndTwelveOddTaps)
{
    HalfbandFilter hb;
    hb.design (25, 2.0);
    // The centre of 25 taps is index 12. The tolerance is half a unit of the last decimal given.
    EXPECT_NEAR (hb.getPrototype()[12], 0.50000117, 5e-9);
    EXPECT_EQ (hb.getCentreGain(), 2.0 * hb.getPrototype()[12]);
    ASSERT_EQ (hb.getPhase().getTapCount(), 12u);

    // Phase tap j is prototype tap 2j + 1, so taps 1, 3 up to 23; j = 5 and 6 are the neighbours
    // of the centre, 11 and 13.
    for (int j = 0; j < 12; ++j)
        EXPECT_EQ (hb.getPhase().getTaps()[j], 2.0 * hb.getPrototype()[(size_t) (2 * j + 1)]);
}

TEST (HalfbandFilter, InterpolatingAConstantSettlesToTheDocumentedPair)
{
    HalfbandFilter hb;
    hb.design (25, 2.0);
    StereoFrame out[2];

    // 40 frames are more than the 25 taps span, so no start-up zeros remain in the sums.
    for (int i = 0; i < 40; ++i)
    {
        hb.pushFrame ({ 1.0, 1.0 });
        hb.interpolateFrame (out);
    }

    // The first output comes from the even taps, in effect the centre alone: 2 x 0.50000117 =
    // 1.0000023. The second is the sum of the odd taps.
    EXPECT_NEAR (out[0].left, 1.0000023, 5e-8);
    EXPECT_NEAR (out[1].left, 0.9999977, 5e-8);
    EXPECT_EQ (out[0].left, out[0].right);
    EXPECT_NEAR (out[0].left + out[1].left, 2.0, 1e-14);   // the two phases of a unity-gain design, times 2
}

TEST (HalfbandFilter, InterpolationEqualsTheZeroStuffedConvolution)
{
    HalfbandFilter hb;
    hb.design (25, 2.0);
    const auto& h = hb.getPrototype();
    const auto x = randomFrames (100, 1);
    std::vector<StereoFrame> y (2 * x.size());

    for (size_t m = 0; m < x.size(); ++m)
    {
        hb.pushFrame (x[m]);
        hb.interpolateFrame (&y[2 * m]);
    }

    for (size_t t = 0; t < y.size(); ++t)
    {
        double l = 0, r = 0;

        for (size_t j = 0; j < h.size() && j <= t; ++j)
        {
            // Only even positions of the stuffed stream hold input. For t = 3, tap 1 meets x[1]
            // and tap 3 meets x[0], while taps 0 and 2 meet zeros.
            if ((t - j) % 2 == 0)
            {
                l += 2.0 * h[j] * x[(t - j) / 2].left;
                r += 2.0 * h[j] * x[(t - j) / 2].right;
            }
        }

        ASSERT_NEAR (y[t].left, l, 1e-14) << t;
        ASSERT_NEAR (y[t].right, r, 1e-14) << t;
    }
}

TEST (HalfbandFilter, DecimationIsTheFullRateFilterTwoFramesAfterEachPair)
{
    HalfbandFilter hb;
    hb.design (25, 1.0);
    hb.prepareDecimation();
    // Counted in pairs: the centre tap of output m reads frame 2m + 2 - 12, the first frame of
    // pair m - 5.
    EXPECT_EQ (hb.getCentreDelay(), 5u);

    const auto& h = hb.getPrototype();
    const auto x = randomFrames (400, 2);

    for (size_t m = 0; m + 1 < x.size() / 2; ++m)
    {
        const auto y = hb.decimatePair (&x[2 * m]);
        // Pair m holds frames 2m and 2m + 1, so t lies one past the newest frame. Tap 0 would need
        // that unfed frame and is left out below; for m = 0 the sum is h[1] x[1] + h[2] x[0].
        const size_t t = 2 * m + 2;
        double l = 0, r = 0;

        for (size_t j = 0; j < h.size(); ++j)
        {
            if (j <= t && t - j < 2 * m + 2)   // only frames that have been fed
            {
                l += h[j] * x[t - j].left;
                r += h[j] * x[t - j].right;
            }
        }

        ASSERT_NEAR (y.left, l, 1e-14) << m;
        ASSERT_NEAR (y.right, r, 1e-14) << m;
    }

    // A constant settles to exactly the DC gain of the design, 1.
    hb.reset();
    const StereoFrame ones[2] = { { 1.0, 1.0 }, { 1.0, 1.0 } };
    StereoFrame y {};

    for (int i = 0; i < 40; ++i)
        y = hb.decimatePair (ones);

    EXPECT_NEAR (y.left, 1.0, 1e-15);
    EXPECT_NEAR (y.right, 1.0, 1e-15);
}

TEST (HalfbandFilter, BlockFormsGiveThePerFrameBitsForAnyStretchLength)
{
    // Odd and even stretches, longer and shorter than the history (25 taps: 13 frames, 7 taps: 4), with a
    // per-frame stretch now and then on the block filter too, so both forms keep one history.
    const std::uint32_t stretches[] = { 1, 3, 32, 7, 31, 2, 13, 5, 1, 17, 32, 9, 4, 29 };

    for (const int taps : { 25, 7 })
    {
        HalfbandFilter perFrame, block;
        for (auto* hb : { &perFrame, &block })
        {
            hb->design (taps, taps == 25 ? 2.0 : 1.0);
            hb->prepareDecimation();
        }

        // Room for three rounds in which each stretch takes the longest case, 32 pairs.
        const auto x = randomFrames (2 * 32 * 3 * std::size (stretches), (unsigned) taps);
        size_t at = 0;

        for (int round = 0; round < 3; ++round)
        {
            for (size_t s = 0; s < std::size (stretches); ++s)
            {
                const auto n = stretches[s];
                // Stretches 3, 7 and 11 (7, 5 and 9 frames) go through the per-frame calls, so a
                // block call has to pick up the history they leave, and the reverse.
                const bool blockFilterPerFrame = s % 4 == 3;
                // Interpolation gives two frames for each input, so 32 inputs fill all 64.
                StereoFrame expected[64], got[64];

                for (std::uint32_t i = 0; i < n; ++i)
                {
                    perFrame.pushFrame (x[at + i]);
                    perFrame.interpolateFrame (expected + 2 * i);
                }

                if (blockFilterPerFrame)
                {
                    for (std::uint32_t i = 0; i < n; ++i)
                    {
                        block.pushFrame (x[at + i]);
                        block.interpolateFrame (got + 2 * i);
                    }
                }
                else
                {
                    block.interpolateBlock (&x[at], got, n);
                }

                for (std::uint32_t i = 0; i < 2 * n; ++i)
                {
                    ASSERT_EQ (got[i].left, expected[i].left) << taps << " interpolate " << s << " " << i;
                    ASSERT_EQ (got[i].right, expected[i].right) << taps << " interpolate " << s << " " << i;
                }

                for (std::uint32_t i = 0; i < n; ++i)
                    expected[i] = perFrame.decimatePair (&x[at + 2 * i]);

                if (blockFilterPerFrame)
                    for (std::uint32_t i = 0; i < n; ++i)
                        got[i] = block.decimatePair (&x[at + 2 * i]);
                else
                    block.decimateBlock (&x[at], got, n);

                for (std::uint32_t i = 0; i < n; ++i)
                {
                    ASSERT_EQ (got[i].left, expected[i].left) << taps << " decimate " << s << " " << i;
                    ASSERT_EQ (got[i].right, expected[i].right) << taps << " decimate " << s << " " << i;
                }

                // Decimation read 2n frames; interpolation used the first n of the same stretch.
                at += 2 * n;
            }

            // The position in x is not rewound, so the next round starts from a cleared history
            // with new input.
            perFrame.reset();
            block.reset();
        }
    }
}

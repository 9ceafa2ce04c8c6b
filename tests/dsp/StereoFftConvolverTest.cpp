/*
 * Checks the two-channel FFT convolver against two mono convolvers, against itself fed frame by
 * frame, and as a plain delay when it has no kernel. The convolvers keep state between calls, so
 * compared objects must get the same block size, kernels and samples, with kernel changes at the
 * same stream position. Output replaces input in the blocks. Comparisons are exact, so both sides
 * must also do their arithmetic in the same way.
 */
#include "dsp/FftConvolver.h"
#include "dsp/StereoFftConvolver.h"
#include "tests/support/TestSupport.h"

#include <random>
#include <vector>

namespace
{
    std::vector<double> randomSignal (size_t n, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> dist (-1.0, 1.0);
        std::vector<double> x (n);

        for (auto& v : x)
            v = dist (rng);

        return x;
    }
}

TEST (StereoFftConvolver, EachChannelEqualsTheMonoConvolverBitForBitThroughKernelSwaps)
{
    const std::uint32_t n = 120;
    // 1440 frames, long enough for changes near frames 240, 720 and 1080 with several blocks of
    // 120 between and after them.
    const auto left = randomSignal (12 * n, 1), right = randomSignal (12 * n, 2);
    const auto a = randomSignal (n, 3), b = randomSignal (n / 2, 4);

    for (bool centred : { false, true })
    {
        StereoFftConvolver stereo;
        FftConvolver monoLeft, monoRight;
        stereo.setBlockSize (n, centred);
        monoLeft.setBlockSize (n, centred);
        monoRight.setBlockSize (n, centred);

        std::vector<double> l (left), r (right);
        std::vector<StereoFrame> frames (left.size());

        for (size_t i = 0; i < frames.size(); ++i)
            frames[i] = { left[i], right[i] };

        size_t pos = 0;
        std::mt19937 rng (5);
        std::uniform_int_distribution<std::uint32_t> length (1, 32);

        while (pos < frames.size())
        {
            // Kernel changes (a, b, identity) at arbitrary points.
            if (pos >= 2 * n && pos < 2 * n + 32)
                for (auto* c : { &monoLeft, &monoRight })
                    c->setKernel (a.data(), n, 0.5);
            // Blocks have at most 32 frames, so the first position at or past 2 * n is below 2 * n
            // + 32 and the change cannot be skipped. Short blocks can land in this range more than
            // once and then set the same kernel again, for stereo and mono alike.
            if (pos >= 2 * n && pos < 2 * n + 32)
                stereo.setKernel (a.data(), n, 0.5);
            if (pos >= 6 * n && pos < 6 * n + 32)
            {
                // This kernel has half the block size, which covers a length below n.
                stereo.setKernel (b.data(), n / 2, 1.0);
                monoLeft.setKernel (b.data(), n / 2, 1.0);
                monoRight.setKernel (b.data(), n / 2, 1.0);
            }
            if (pos >= 9 * n && pos < 9 * n + 32)
            {
                stereo.setKernel (nullptr, 0, 1.0);
                monoLeft.setKernel (nullptr, 0, 1.0);
                monoRight.setKernel (nullptr, 0, 1.0);
            }

            // The last block is cut to the frames that are left, so the loop ends exactly at the
            // end of the signal.
            const auto count = std::min<size_t> (length (rng), frames.size() - pos);
            StereoBlock block;
            block.count = (int) count;
            std::copy (frames.begin() + (long) pos, frames.begin() + (long) (pos + count), block.frames);
            stereo.processBlock (block);
            std::copy (block.frames, block.frames + count, frames.begin() + (long) pos);
            // The mono signals are processed in place at the same offset and in the same pieces,
            // so kernel changes reach them at the same sample.
            monoLeft.process (l.data() + pos, (std::uint32_t) count);
            monoRight.process (r.data() + pos, (std::uint32_t) count);
            pos += count;
        }

        for (size_t i = 0; i < frames.size(); ++i)
        {
            ASSERT_EQ (frames[i].left, l[i]) << i;
            ASSERT_EQ (frames[i].right, r[i]) << i;
        }
    }
}

TEST (StereoFftConvolver, ProcessFrameIsTheSameStepAsABlock)
{
    const std::uint32_t n = 32;
    const auto kernel = randomSignal (n, 6);
    StereoFftConvolver byFrame, byBlock;

    for (auto* c : { &byFrame, &byBlock })
    {
        c->setBlockSize (n, true);
        c->setKernel (kernel.data(), n, 1.0);
    }

    const auto x = randomSignal (8 * n, 7);
    std::vector<StereoFrame> frames (x.size());
    // The right lane is the negated left one, so swapped lanes would show up.
    for (size_t i = 0; i < x.size(); ++i)
        frames[i] = { x[i], -x[i] };

    std::vector<StereoFrame> expected (frames);
    // Takes all 256 frames in one call, eight times the block size, so the call has to cross block
    // borders by itself.
    byBlock.process (expected.data(), (std::uint32_t) expected.size());

    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ (byFrame.processFrame (frames[i]), expected[i]) << i;
}

TEST (StereoFftConvolver, WithoutAKernelItDelaysByTheLatency)
{
    StereoFftConvolver conv;
    conv.setBlockSize (4, true);
    EXPECT_EQ (conv.getLatency(), 6u);

    for (int t = 0; t < 20; ++t)
    {
        // A single impulse goes in at step 0 and must come out unchanged at step 6, the latency
        // reported above, with zeros at the other steps.
        const auto y = conv.processFrame (t == 0 ? StereoFrame { 1.0, -2.0 } : StereoFrame {});
        EXPECT_EQ (y, (t == 6 ? StereoFrame (1.0, -2.0) : StereoFrame())) << t;
    }

    conv.clear();
    // The delay applies again after clear: the first output is zero and not the frame just passed
    // in.
    EXPECT_EQ (conv.processFrame ({ 3.0, 3.0 }), StereoFrame {});
}

/*
 * Checks a block convolver against plain time-domain sums. The convolver gathers n input samples,
 * convolves the finished block with the kernel set at that moment, and gives the result n samples
 * later, or later still when centred. runInBlocks() feeds it in calls that need not line up with
 * those blocks, and blockwiseReference() works out the expected stream. setBlockSize() comes
 * before setKernel(), because a new block length drops the kernel. Comparisons are exact between
 * runs that should do the same arithmetic, and within a rounding tolerance against direct sums.
 */
#include "dsp/FftConvolver.h"
#include "tests/support/TestSupport.h"

#include <random>
#include <vector>

namespace
{
    // The seed fixes the signal, so a failure repeats; different seeds keep kernel and input
    // unrelated.
    std::vector<double> randomSignal (size_t n, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> dist (-1.0, 1.0);
        std::vector<double> x (n);

        for (auto& v : x)
            v = dist (rng);

        return x;
    }

    // Goes through the block lengths in turn and starts over when they run out, with the last
    // block cut to what is left. The list must not be empty and its lengths must be above zero, or
    // the loop would not advance; they must also fit in a MonoBlock, and the callers here stay at
    // 32 or below.
    std::vector<double> runInBlocks (FftConvolver& c, std::vector<double> x, const std::vector<std::uint32_t>& blocks)
    {
        size_t pos = 0, b = 0;

        while (pos < x.size())
        {
            const auto n = std::min<size_t> (blocks[b++ % blocks.size()], x.size() - pos);
            MonoBlock block;
            block.count = (int) n;
            std::copy (x.begin() + (long) pos, x.begin() + (long) (pos + n), block.samples);
            c.processBlock (block);
            std::copy (block.samples, block.samples + n, x.begin() + (long) pos);
            pos += n;
        }

        return x;
    }

    // The block-wise model: every input sample is convolved with the kernel that was set when its block of n
    // finished (an empty kernel = the identity delay), and lands n samples later.
    std::vector<double> blockwiseReference (const std::vector<double>& x, std::uint32_t n, bool centred,
                                            const std::vector<std::vector<double>>& kernelOfBlock)
    {
        std::vector<double> y (x.size(), 0.0);

        for (size_t s = 0; s < x.size(); ++s)
        {
            // The block an input falls in picks its kernel, not the time at which its output
            // sounds. That is how a tail keeps the old kernel after a swap.
            const size_t block = s / n;

            if (block >= kernelOfBlock.size() || (block + 1) * n > x.size())
                continue;   // never finished

            std::vector<double> kernel = kernelOfBlock[block];
            size_t offset = 0;

            if (kernel.empty())
            {
                kernel = { 1.0 };
                // The identity is a single tap at n / 2 when centred: for n = 48 the total delay
                // is 48 + 24 = 72.
                offset = centred ? n / 2 : 0;
            }
            else
            {
                kernel.resize (std::min<size_t> (kernel.size(), n));
                // Centring splits the unused taps, rounding down: 40 taps in a block of 48 start
                // at 4, and 45 start at 1.
                offset = centred ? (n - kernel.size()) / 2 : 0;
            }

            for (size_t k = 0; k < kernel.size(); ++k)
            {
                // One input spreads over the following outputs and may reach into those of the
                // next block, so results are added up. What lands past the end of the signal is
                // dropped.
                const size_t t = s + n + offset + k;

                if (t < y.size())
                    y[t] += x[s] * kernel[k];
            }
        }

        return y;
    }

    double maxError (const std::vector<double>& a, const std::vector<double>& b)
    {
        return testsupport::maxAbsDifference (a, b);
    }
}

TEST (NextFftSize, PicksMultiplesOf32WithFactors2_3And5)
{
    struct Case { std::uint32_t n, expected; };
    // Below 32 the result is the next power of two above n, so 8 gives 16. From 32 up it is the
    // first multiple of 32 not below n whose factors are 2, 3 and 5: for 2205 the candidates 2208,
    // 2240 and 2272 contain 23, 7 and 71, and 2304 = 32 * 72 fits.
    for (auto c : { Case { 0, 1 }, Case { 1, 2 }, Case { 2, 4 }, Case { 3, 4 }, Case { 5, 8 }, Case { 8, 16 }, Case { 16, 32 },
                    Case { 31, 32 }, Case { 32, 32 }, Case { 33, 64 }, Case { 65, 96 }, Case { 88, 96 }, Case { 96, 96 },
                    Case { 97, 128 }, Case { 2205, 2304 }, Case { 2400, 2400 }, Case { 4410, 4608 }, Case { 4800, 4800 },
                    Case { 8820, 9216 }, Case { 9600, 9600 } })
        EXPECT_EQ (nextFftSize (c.n), c.expected) << c.n;
}

TEST (FftConvolver, WithoutAKernelItIsAPureDelay)
{
    struct Case { std::uint32_t n; bool centred; size_t delay; };
    for (auto c : { Case { 4, false, 4 }, Case { 4, true, 6 }, Case { 32, false, 32 }, Case { 48, true, 72 } })
    {
        FftConvolver conv;
        conv.setBlockSize (c.n, c.centred);
        EXPECT_TRUE (conv.isIdentity());
        EXPECT_EQ (conv.getLatency(), c.delay);

        const auto x = randomSignal (300, 1);
        const auto y = runInBlocks (conv, x, { 1 });

        // Exact equality: without a kernel the samples must come through with no rounding at all.
        for (size_t t = 0; t < x.size(); ++t)
            ASSERT_EQ (y[t], t >= c.delay ? x[t - c.delay] : 0.0) << "n " << c.n << " t " << t;
    }
}

TEST (FftConvolver, SingleTapKernelsDelayByTheBlockAndTheCentringOffset)
{
    const std::vector<double> one { 1.0 };

    for (bool centred : { false, true })
    {
        FftConvolver conv;
        conv.setBlockSize (8, centred);
        conv.setKernel (one.data(), 1, 1.0);
        // A real one-tap kernel is not the same as no kernel: it is centred at (8 - 1) / 2 = 3,
        // while the identity would sit at 8 / 2 = 4 and give 12.
        const size_t delay = centred ? 11 : 8;   // 8 + (8 - 1) / 2 when centred

        std::vector<double> x (64, 0.0);
        x[3] = 1.0;
        // Calls of 5 do not line up with the convolver's blocks of 8, so blocks finish in the
        // middle of a call.
        const auto y = runInBlocks (conv, x, { 5 });

        for (size_t t = 0; t < y.size(); ++t)
            EXPECT_NEAR (y[t], t == 3 + delay ? 1.0 : 0.0, 1e-15) << t;
    }
}

TEST (FftConvolver, TwoTapAverageHoldsAcrossBlockBoundaries)
{
    const std::vector<double> kernel { 0.5, 0.5 };
    FftConvolver conv;
    conv.setBlockSize (16, false);
    conv.setKernel (kernel.data(), 2, 1.0);
    const auto x = randomSignal (200, 2);
    const auto y = runInBlocks (conv, x, { 7 });

    // 17 is the first output with both inputs present. At t = 32 the sum takes x[16] from the
    // second block and x[15] from the first, so the first block's tail has to be added in.
    for (size_t t = 17; t < x.size(); ++t)
        EXPECT_NEAR (y[t], 0.5 * (x[t - 16] + x[t - 17]), 1e-15) << t;
}

TEST (FftConvolver, MatchesDirectConvolutionForLongKernels)
{
    for (std::uint32_t n : { 32u, 48u, 100u, 1200u })
    {
        for (bool centred : { false, true })
        {
            // Three taps short of the block, so centring has an odd remainder to round: (n - (n -
            // 3)) / 2 = 1.
            const auto kernel = randomSignal (n - 3, n);
            FftConvolver conv;
            conv.setBlockSize (n, centred);
            conv.setKernel (kernel.data(), (std::uint32_t) kernel.size(), 0.75);

            // setKernel() multiplies the taps by its last argument, so the reference gets taps
            // already scaled by 0.75.
            std::vector<double> scaled (kernel);
            for (auto& k : scaled)
                k *= 0.75;

            const auto x = randomSignal (6 * n, 3);
            const auto y = runInBlocks (conv, x, { 32 });
            const auto expected = blockwiseReference (x, n, centred, std::vector<std::vector<double>> (6, scaled));
            // The allowed error grows with n, as longer sums gather more rounding: 3.2e-12 at 32,
            // 1.2e-10 at 1200.
            EXPECT_LT (maxError (y, expected), 1e-13 * n) << n << (centred ? " centred" : "");
        }
    }
}

TEST (FftConvolver, KernelsLongerThanTheBlockAreCut)
{
    const std::uint32_t n = 32;
    const auto kernel = randomSignal (n + 5, 4);
    FftConvolver conv;
    conv.setBlockSize (n, false);
    conv.setKernel (kernel.data(), n + 5, 1.0);
    const auto x = randomSignal (5 * n, 5);
    // Of the 37 taps passed in, the first 32 count and the last 5 have no effect.
    const std::vector<double> firstN (kernel.begin(), kernel.begin() + n);
    EXPECT_LT (maxError (runInBlocks (conv, x, { 13 }), blockwiseReference (x, n, false, std::vector<std::vector<double>> (5, firstN))), 1e-13);
}

TEST (FftConvolver, KernelSwapsTakeEffectAtTheNextFinishedBlockWhileTheTailSounds)
{
    const std::uint32_t n = 48;
    const auto a = randomSignal (40, 6), b = randomSignal (n, 7);
    const auto x = randomSignal (10 * n, 8);

    for (bool centred : { false, true })
    {
        FftConvolver conv;
        conv.setBlockSize (n, centred);
        conv.setKernel (a.data(), (std::uint32_t) a.size(), 1.0);

        // Blocks 0-2 finish with a, 3-5 with b, 6-9 with the identity; the swaps happen mid-block.
        std::vector<double> y (x);
        // With n = 48 the swaps fall at samples 154 and 335. The first comes 10 samples into block
        // 3, the second one sample before block 6 is full, and yet the whole block takes the new
        // kernel both times. The last input of block 2 still sounds with a up to output 143 + 48 +
        // 39 = 230, or 234 when centred, well after the first swap.
        const size_t swapB = 3 * n + 10, swapIdentity = 6 * n + 47;
        conv.process (y.data(), (std::uint32_t) swapB);
        conv.setKernel (b.data(), (std::uint32_t) b.size(), 1.0);
        conv.process (y.data() + swapB, (std::uint32_t) (swapIdentity - swapB));
        // A null kernel of length 0 brings back the identity, without another setBlockSize().
        conv.setKernel (nullptr, 0, 1.0);
        EXPECT_TRUE (conv.isIdentity());
        conv.process (y.data() + swapIdentity, (std::uint32_t) (y.size() - swapIdentity));

        const std::vector<std::vector<double>> kernels { a, a, a, b, b, b, {}, {}, {}, {} };
        EXPECT_LT (maxError (y, blockwiseReference (x, n, centred, kernels)), 1e-12) << (centred ? "centred" : "");
    }
}

TEST (FftConvolver, AnySplitIntoBlocksOf1To32GivesTheSameStreamBitForBit)
{
    const std::uint32_t n = 96;
    const auto kernel = randomSignal (n, 9);
    const auto x = randomSignal (20 * n, 10);

    std::mt19937 rng (11);
    std::uniform_int_distribution<std::uint32_t> length (1, 32);
    std::vector<std::uint32_t> pattern (500);
    for (auto& p : pattern)
        p = length (rng);

    FftConvolver reference, split;
    for (auto* c : { &reference, &split })
    {
        c->setBlockSize (n, true);
        c->setKernel (kernel.data(), n, 1.0);
    }

    std::vector<double> expected (x);
    // One sample at a time is the finest split there is, which makes it the yardstick for the
    // random pattern.
    for (auto& v : expected)
        v = reference.processSample (v);

    EXPECT_TRUE (runInBlocks (split, x, pattern) == expected);
}

TEST (FftConvolver, ClearEmptiesThePipelineButKeepsTheKernel)
{
    const std::uint32_t n = 32;
    const auto kernel = randomSignal (n, 12);
    FftConvolver used, fresh;

    for (auto* c : { &used, &fresh })
    {
        c->setBlockSize (n, false);
        c->setKernel (kernel.data(), n, 1.0);
    }

    // The extra 5 samples leave a block partly filled, besides the tail of the finished ones.
    // clear() has to drop both and go back to the start of a block, or the output would differ
    // from that of the fresh convolver.
    runInBlocks (used, randomSignal (3 * n + 5, 13), { 32 });
    used.clear();
    EXPECT_FALSE (used.isIdentity());

    const auto x = randomSignal (4 * n, 14);
    EXPECT_TRUE (runInBlocks (used, x, { 32 }) == runInBlocks (fresh, x, { 32 }));

    // A new block length drops the kernel.
    used.setBlockSize (64, false);
    EXPECT_TRUE (used.isIdentity());
}

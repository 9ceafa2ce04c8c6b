/*
 * Runs FirFilter on random frames and compares the output with a direct convolution, with a
 * frame-by-frame run, with an in-place run and with a filter that had the new taps from the start.
 * The later tests call the stereo dot products directly, where the baseline's result is the
 * reference for the forms built for wider vector instructions. Those forms are called only where
 * the processor level allows it. A filter gets its taps and its history length before it processes
 * blocks; the dot product tests set only the taps, since they just read the paired copy and its
 * padded length. Fixed seeds make a failure repeatable.
 */
#include "dsp/FirFilter.h"
#include "dsp/StereoDotProduct.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
    std::vector<StereoFrame> randomFrames (size_t n, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> dist (-1.0, 1.0);
        std::vector<StereoFrame> x (n);

        // The elements of a braced list are evaluated left to right, so the left lane takes the
        // first draw and the right lane the second.
        for (auto& f : x)
            f = { dist (rng), dist (rng) };

        return x;
    }

    std::vector<double> randomTaps (size_t n, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> dist (-1.0, 1.0);
        std::vector<double> t (n);

        for (auto& v : t)
            v = dist (rng);

        return t;
    }

    // Runs x through the filter in blocks whose lengths come from `pattern` (cycled).
    std::vector<StereoFrame> runInBlocks (FirFilter& filter, const std::vector<StereoFrame>& x, const std::vector<std::uint32_t>& pattern)
    {
        std::vector<StereoFrame> y (x.size());
        size_t pos = 0, p = 0;

        while (pos < x.size())
        {
            // The last block is cut to what is left: 2000 frames with the pattern 7, 1, 32, 13
            // make 37 full cycles (1961 frames), then blocks of 7, 1 and 31. The pattern must not
            // be empty, and a length of 0 would not advance pos.
            const auto n = std::min<size_t> (pattern[p++ % pattern.size()], x.size() - pos);
            filter.processBlock (x.data() + pos, y.data() + pos, (std::uint32_t) n);
            pos += n;
        }

        return y;
    }
}

TEST (FirFilter, MatchesDirectConvolutionOnBothChannels)
{
    // 64 taps reach back over more than one earlier block of 32 frames; 1 tap needs no earlier
    // frame at all.
    for (std::uint32_t tapCount : { 1u, 5u, 23u, 64u })
    {
        const auto taps = randomTaps (tapCount, tapCount);
        const auto x = randomFrames (500, 1);
        FirFilter filter;
        filter.setTaps (taps.data(), tapCount);
        // A history longer than the taps need must not change the result.
        filter.setHistoryLength (tapCount + 3);
        const auto y = runInBlocks (filter, x, { 32 });

        for (size_t k = 0; k < x.size(); ++k)
        {
            double l = 0, r = 0;

            // Frames before the start count as silence, so j stops at k: with 5 taps, frame 2 sums
            // only taps 0 to 2. This matches a filter whose history starts at zero.
            for (size_t j = 0; j < tapCount && j <= k; ++j)
            {
                l += taps[j] * x[k - j].left;
                r += taps[j] * x[k - j].right;
            }

            // The sum here adds the products one after another; a filter that groups them
            // differently may round the last bits differently, hence a tolerance instead of
            // equality.
            ASSERT_NEAR (y[k].left, l, 1e-13) << "taps " << tapCount << " frame " << k;
            ASSERT_NEAR (y[k].right, r, 1e-13) << "taps " << tapCount << " frame " << k;
        }
    }
}

TEST (FirFilter, AnySplitIntoBlocksGivesTheSameStreamBitForBit)
{
    const auto taps = randomTaps (37, 2);
    const auto x = randomFrames (2000, 3);

    FirFilter reference;
    reference.setTaps (taps.data(), 37);
    reference.setHistoryLength (37);
    // The braces give a pattern with one entry, so the reference is fed one frame per call.
    const auto expected = runInBlocks (reference, x, { 1 });

    std::mt19937 rng (4);
    // The lower bound of 1 keeps runInBlocks moving forward.
    std::uniform_int_distribution<std::uint32_t> length (1, 32);
    std::vector<std::uint32_t> randomPattern (300);

    for (auto& n : randomPattern)
        n = length (rng);

    // Blocks of 64 and 500 frames are longer than the 37-frame history, the short ones need
    // several calls to fill it.
    for (const auto& pattern : { std::vector<std::uint32_t> { 32 }, std::vector<std::uint32_t> { 64 },
                                 std::vector<std::uint32_t> { 7, 1, 32, 13 }, std::vector<std::uint32_t> { 500 }, randomPattern })
    {
        // A new filter for each pattern starts from the same empty history as the reference did.
        FirFilter filter;
        filter.setTaps (taps.data(), 37);
        filter.setHistoryLength (37);
        EXPECT_TRUE (runInBlocks (filter, x, pattern) == expected);
    }
}

TEST (FirFilter, ProcessesInPlace)
{
    const auto taps = randomTaps (16, 5);
    auto x = randomFrames (100, 6);
    FirFilter a, b;

    for (auto* f : { &a, &b })
    {
        f->setTaps (taps.data(), 16);
        f->setHistoryLength (16);
    }

    std::vector<StereoFrame> y (x.size());
    // The separate-output run must come first, because the in-place run below overwrites x.
    a.processBlock (x.data(), y.data(), 20);
    a.processBlock (x.data() + 20, y.data() + 20, 80);
    b.processBlock (x.data(), x.data(), 20);
    b.processBlock (x.data() + 20, x.data() + 20, 80);
    // By now x holds the output of b, so this compares the two outputs and not input with output.
    EXPECT_TRUE (x == y);
}

TEST (FirFilter, AssignKeepsARunningHistoryWhenOnlyTheTapsChange)
{
    const auto oldTaps = randomTaps (8, 7), newTaps = randomTaps (8, 8);
    const auto x = randomFrames (64, 9);

    FirFilter running, fresh, source;
    running.setTaps (oldTaps.data(), 8);
    running.setHistoryLength (8);
    source.setTaps (newTaps.data(), 8);
    source.setHistoryLength (8);
    fresh.setTaps (newTaps.data(), 8);
    fresh.setHistoryLength (8);

    std::vector<StereoFrame> y1 (64), y2 (64);
    running.processBlock (x.data(), y1.data(), 32);
    // This filter has used the new taps from the first frame, so its history holds the same input
    // frames as that of the running filter.
    fresh.processBlock (x.data(), y2.data(), 32);
    running.assign (source);
    // With 8 taps, output 32 reads frames 25 to 32. The first seven outputs after the assign
    // therefore depend on frames from before it and would differ if the history had been cleared.
    running.processBlock (x.data() + 32, y1.data() + 32, 32);
    fresh.processBlock (x.data() + 32, y2.data() + 32, 32);
    // The first 32 outputs are left out, as they were made with different taps.
    EXPECT_TRUE (std::equal (y1.begin() + 32, y1.end(), y2.begin() + 32));

    // A different history length gives a fresh zeroed history.
    FirFilter longer;
    longer.setTaps (newTaps.data(), 8);
    longer.setHistoryLength (20);
    running.assign (longer);
    EXPECT_EQ (running.getHistory().getLength(), 20u);
    StereoFrame out;
    const StereoFrame zero { 0.0, 0.0 };
    // With a zero input, any frame left from the old history would show up in the output.
    running.processBlock (&zero, &out, 1);
    EXPECT_EQ (out, zero);
}

TEST (FirFilter, StereoDotProductSumsInFourPartialSums)
{
    alignas (16) StereoFrame frames[8] = { { 1, 2 }, { 3, 4 }, { 5, 6 }, { 7, 8 }, { 9, 10 }, { 11, 12 }, { 13, 14 }, { 15, 16 } };
    const double taps[8] = { 1, 0.5, 0.25, 0.125, 1, 1, 1, 1 };
    const auto r = stereoDotProduct (taps, frames, 8);
    // The products and their sums are exact in binary (left 52.625, right 58.5), so plain equality
    // holds.
    EXPECT_EQ (r.left, 1 + 1.5 + 1.25 + 0.875 + 9 + 11 + 13 + 15);
    EXPECT_EQ (r.right, 2 + 2 + 1.5 + 1 + 10 + 12 + 14 + 16);
}

TEST (FirFilter, StereoDotProductAvxFormGivesTheBaselineBits)
{
    // Running AVX instructions on a processor without them would end the whole test program.
    if (! stereoDotProductHasAvx)
        GTEST_SKIP() << "this processor has no AVX";

    // Magnitudes over twelve decades, so a different order of the additions would show in the bits.
    std::mt19937 rng (17);
    std::uniform_real_distribution<double> mantissa (-1.0, 1.0), exponent (-6.0, 6.0);
    // The order in which the two factors are drawn is up to the compiler. That does no harm, as
    // both forms are given the same values and no expected number is written down.
    const auto draw = [&] { return mantissa (rng) * std::pow (10.0, exponent (rng)); };

    for (std::uint32_t count : { 4u, 8u, 12u, 24u, 88u, 348u })
    {
        std::vector<double> taps (count);
        // One frame more than the largest count, so that a run starting at frames + 1 still fits.
        alignas (32) StereoFrame frames[349];
        for (auto& t : taps)
            t = draw();
        for (auto& f : frames)
            f = { draw(), draw() };

        // Frames at a 16-byte but not 32-byte boundary too.
        for (const StereoFrame* start : { frames + 0, frames + 1 })
        {
            const auto avx = stereoDotProductAvx (taps.data(), start, count);
            const auto baseline = stereoDotProductBaseline (taps.data(), start, count);
            // memcmp also tells +0 from -0, which == would take as equal.
            EXPECT_EQ (std::memcmp (&avx, &baseline, sizeof (StereoFrame)), 0) << count;
        }
    }
}

TEST (FirFilter, PairedTapDotProductsGiveTheBaselineBitsInEveryForm)
{
    std::mt19937 rng (29);
    std::uniform_real_distribution<double> mantissa (-1.0, 1.0), exponent (-6.0, 6.0);
    const auto draw = [&] { return mantissa (rng) * std::pow (10.0, exponent (rng)); };

    using Form = StereoFrame (*) (const double*, const StereoFrame*, std::uint32_t) noexcept;
    // A lambda without captures converts to the plain function pointer that Form asks for.
    std::vector<std::pair<const char*, Form>> forms { { "baseline", stereoDotProductPairedBaseline },
                                                      { "dispatched", [] (const double* t, const StereoFrame* f, std::uint32_t n) noexcept
                                                        { return stereoDotProductPaired (t, f, n); } } };
    // Levels build on each other: at level 2 both the AVX and the AVX-512 forms are run.
    if (stereoDotProductLevel >= 1)
        forms.emplace_back ("AVX", stereoDotProductPairedAvx);
    if (stereoDotProductLevel >= 2)
        forms.emplace_back ("AVX-512", stereoDotProductPairedAvx512);

    // Counts with and without a last group of four past the eight-frame passes; the filter's own paired taps.
    for (std::uint32_t count : { 1u, 4u, 8u, 12u, 21u, 88u, 348u })
    {
        std::vector<double> taps (count);
        for (auto& t : taps)
            t = draw();

        FirFilter filter;
        filter.setTaps (taps.data(), count);
        const auto dotLength = filter.getDotLength();
        // The dot length can be larger than count. Zero taps fill the plain array up to it, so the
        // baseline covers the same frames as the paired forms.
        taps.resize (dotLength, 0.0);

        // Holds a dot length of up to 352 from frames + 1.
        alignas (32) StereoFrame frames[353];
        for (auto& f : frames)
            f = { draw(), draw() };

        for (const StereoFrame* start : { frames + 0, frames + 1 })
        {
            const auto expected = stereoDotProductBaseline (taps.data(), start, dotLength);

            for (const auto& [name, form] : forms)
            {
                const auto r = form (filter.getPairedTaps(), start, dotLength);
                EXPECT_EQ (std::memcmp (&r, &expected, sizeof (StereoFrame)), 0) << name << " " << count;
            }
        }

        // Two sums in one pass: each as its own single call, whichever slot it takes.
        using TwoForm = void (*) (const double*, const StereoFrame*, const double*, const StereoFrame*, std::uint32_t,
                                  StereoFrame*) noexcept;
        std::vector<std::pair<const char*, TwoForm>> twoForms { { "dispatched", stereoDotProductPairedTwo } };
        if (stereoDotProductLevel >= 1)
            twoForms.emplace_back ("AVX", stereoDotProductPairedTwoAvx);
        if (stereoDotProductLevel >= 2)
            twoForms.emplace_back ("AVX-512", stereoDotProductPairedTwoAvx512);

        // One length argument serves both sets of taps, so the second filter gets dotLength taps
        // from the outset.
        FirFilter other;
        std::vector<double> otherTaps (dotLength);
        for (auto& t : otherTaps)
            t = draw();
        other.setTaps (otherTaps.data(), dotLength);

        const auto a = stereoDotProductBaseline (taps.data(), frames + 1, dotLength);
        const auto b = stereoDotProductBaseline (otherTaps.data(), frames, dotLength);

        // Distinct taps and frames, one set of taps (a FIR's neighbouring outputs), one run of frames (phases).
        const auto sharedTaps = stereoDotProductBaseline (taps.data(), frames, dotLength);
        const auto sharedFrames = stereoDotProductBaseline (otherTaps.data(), frames + 1, dotLength);
        // Only the second slot varies; the first is always this filter's taps over frames + 1, so
        // its result must stay a whatever runs beside it.
        const struct { const double* tapsB; const StereoFrame* framesB; StereoFrame expectedB; } pairings[] {
            { other.getPairedTaps(), frames, b }, { filter.getPairedTaps(), frames, sharedTaps },
            { other.getPairedTaps(), frames + 1, sharedFrames } };

        for (const auto& [name, form] : twoForms)
            for (const auto& pairing : pairings)
            {
                StereoFrame out[2];
                form (filter.getPairedTaps(), frames + 1, pairing.tapsB, pairing.framesB, dotLength, out);
                EXPECT_EQ (std::memcmp (&out[0], &a, sizeof (StereoFrame)), 0) << name << " two " << count;
                EXPECT_EQ (std::memcmp (&out[1], &pairing.expectedB, sizeof (StereoFrame)), 0) << name << " two " << count;
            }
    }
}

TEST (FirFilter, EveryDotProductFormGivesTheBaselineOnSignedZerosAndNaNs)
{
    // The sign of a zero sum shows how the partial sums start and meet; a NaN frame under a zero tap (the
    // padding past the last tap included) shows that no form leaves a product out.
    using Form = StereoFrame (*) (const double*, const StereoFrame*, std::uint32_t) noexcept;
    using TwoForm = void (*) (const double*, const StereoFrame*, const double*, const StereoFrame*, std::uint32_t, StereoFrame*) noexcept;
    std::vector<std::pair<const char*, Form>> paired { { "baseline", stereoDotProductPairedBaseline } };
    std::vector<std::pair<const char*, TwoForm>> two { { "dispatched", stereoDotProductPairedTwo } };
    if (stereoDotProductLevel >= 1)
    {
        paired.emplace_back ("AVX", stereoDotProductPairedAvx);
        two.emplace_back ("AVX", stereoDotProductPairedTwoAvx);
    }
    if (stereoDotProductLevel >= 2)
    {
        paired.emplace_back ("AVX-512", stereoDotProductPairedAvx512);
        two.emplace_back ("AVX-512", stereoDotProductPairedTwoAvx512);
    }
    const auto same = [] (StereoFrame a, StereoFrame b)
    {
        // Two NaNs count as equal whatever their bits, since sign and payload can depend on
        // operand order. Other values must match bit for bit, which keeps +0 and -0 apart.
        const auto lane = [] (double x, double y) { return (std::isnan (x) && std::isnan (y)) || std::memcmp (&x, &y, sizeof x) == 0; };
        return lane (a.left, b.left) && lane (a.right, b.right);
    };

    std::mt19937 rng (41);
    std::uniform_int_distribution<int> coin (0, 1);
    for (std::uint32_t count : { 5u, 12u, 21u })
    {
        // Taps of 1 and +0: with every frame -0 each product is -0, and only partial sums that start at +0 (as
        // the baseline's do) give +0.
        FirFilter filter;
        std::vector<double> taps (count);
        for (auto& t : taps)
            t = coin (rng) != 0 ? 1.0 : 0.0;
        filter.setTaps (taps.data(), count);
        const auto dotLength = filter.getDotLength();
        taps.resize (dotLength, 0.0);

        // Rows: every frame -0 (nanAt -2); zeros of random signs (-1); every frame -0 but frame nanAt, whose left
        // (even nanAt) or right lane is a NaN.
        for (int nanAt = -2; nanAt < (int) dotLength; ++nanAt)
        {
            SCOPED_TRACE (testing::Message() << count << " taps, NaN at " << nanAt);
            alignas (32) StereoFrame frames[24];
            for (auto& f : frames)
                f = nanAt == -1 ? StereoFrame { coin (rng) != 0 ? 0.0 : -0.0, coin (rng) != 0 ? 0.0 : -0.0 } : StereoFrame { -0.0, -0.0 };
            // The conditional yields the lane itself, so the assignment writes into the frame:
            // nanAt 3 changes frames[3].right and leaves its left lane at -0.
            if (nanAt >= 0)
                (nanAt % 2 == 0 ? frames[nanAt].left : frames[nanAt].right) = std::numeric_limits<double>::quiet_NaN();

            const auto expected = stereoDotProductBaseline (taps.data(), frames, dotLength);
            if (nanAt == -2)
            {
                EXPECT_TRUE (same (expected, { 0.0, 0.0 }));
            }
            // Zero times NaN is NaN, so the baseline has to show it even under a zero tap. Without
            // this check, all forms could agree by skipping the product.
            if (nanAt >= 0)
            {
                EXPECT_TRUE (std::isnan (nanAt % 2 == 0 ? expected.left : expected.right));
            }
            // This form reads the plain taps, so it can't go in the paired list.
            if (stereoDotProductHasAvx)
            {
                EXPECT_TRUE (same (stereoDotProductAvx (taps.data(), frames, dotLength), expected)) << "AVX";
            }
            for (const auto& [name, form] : paired)
                EXPECT_TRUE (same (form (filter.getPairedTaps(), frames, dotLength), expected)) << name;
            for (const auto& [name, form] : two)
            {
                StereoFrame out[2];
                // Both slots get the same work, so one expected value serves for both.
                form (filter.getPairedTaps(), frames, filter.getPairedTaps(), frames, dotLength, out);
                EXPECT_TRUE (same (out[0], expected) && same (out[1], expected)) << name << " two";
            }
        }
    }
}

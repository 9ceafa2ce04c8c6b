/*
 * Checks running minima and maxima over the last n values against plain deques that are searched
 * from end to end. A push takes in one value and hands back the one that leaves the window, and
 * current gives the extreme of what remains. The deque has to start with the same fill value and
 * drop its front at each push, or the two drift apart. Fill and rebuild replace the whole window
 * at once, so the deque is reassigned with them. Two tests go below this level, to the stored tree
 * and to the eight-value node reductions.
 */
#include "dsp/SlidingMax.h"
#include "dsp/SlidingMin.h"
#include "dsp/StereoSlidingMin.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <limits>
#include <random>
#include <vector>

TEST (SlidingMax, ExampleMaximaAndReplacedValues)
{
    SlidingMax m;
    m.setLength (3, 0.0);
    std::vector<double> maxima, replaced;
    // The window starts as 0, 0, 0. After 1, 5, 2 it holds exactly those, so the next push returns
    // 1 and keeps the maximum 5; the last push returns 5, leaves 2, 0, 0 and drops the maximum to
    // 2.
    for (double x : { 1.0, 5.0, 2.0, 0.0, 0.0 })
    {
        replaced.push_back (m.push (x));
        maxima.push_back (m.current());
    }
    EXPECT_EQ (maxima, (std::vector<double> { 1, 5, 5, 5, 2 }));
    EXPECT_EQ (replaced, (std::vector<double> { 0, 0, 0, 1, 5 }));
}

TEST (SlidingMin, TreeSizes)
{
    struct Case { std::uint32_t n; int treeSize; };
    // A level has one entry per group of eight in the level below, rounded up to a multiple of
    // eight, until a single group is left. Length 65 gives 72 entries, then 9 groups rounded to
    // 16, then 8, in total 96. Length 1 needs no level, so its value sits in the root at index 0.
    for (auto c : { Case { 1, 0 }, Case { 2, 8 }, Case { 8, 8 }, Case { 9, 24 }, Case { 64, 72 }, Case { 65, 96 }, Case { 100, 128 } })
    {
        SlidingMin m;
        m.setLength (c.n, 3.0);
        EXPECT_EQ (m.getTreeSize(), c.treeSize) << c.n;
        EXPECT_EQ (m.current(), 3.0);
        EXPECT_EQ (m.data()[m.getTreeSize()], 3.0); // the root is stored right after the levels
    }

    // Length 100: levels of 104, 16 and 8 with fillers past the real entries.
    SlidingMin m;
    m.setLength (100, 1.0);
    const auto* t = m.data();
    EXPECT_EQ (t[99], 1.0);
    // Fillers hold the largest double, so a minimum over a partly used group comes from its real
    // entries.
    EXPECT_EQ (t[100], std::numeric_limits<double>::max());
    // The 104 entries of the first level form 13 groups, so indices 0 to 12 of the second level
    // are real. Those 13 fill two groups, which leaves indices 0 and 1 real in the third.
    EXPECT_EQ (t[104 + 12], 1.0);
    EXPECT_EQ (t[104 + 13], std::numeric_limits<double>::max());
    EXPECT_EQ (t[120 + 1], 1.0);
    EXPECT_EQ (t[120 + 2], std::numeric_limits<double>::max());
    EXPECT_EQ (reinterpret_cast<std::uintptr_t> (t) % 16, 0u);
}

TEST (SlidingMin, MatchesABruteForceWindowForManyLengths)
{
    std::mt19937 rng (5);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);

    // The lengths sit on and next to 8 and 64, and just past 512, where a group fills up or the
    // tree gains a level.
    for (std::uint32_t n : { 1u, 2u, 7u, 8u, 9u, 63u, 64u, 65u, 100u, 513u })
    {
        SlidingMin lo;
        SlidingMax hi;
        lo.setLength (n, 0.0);
        hi.setLength (n, 0.0);
        std::deque<double> window (n, 0.0);

        for (int i = 0; i < 3000; ++i)
        {
            const auto x = dist (rng);
            // Read before the pop, since push must return the value that is about to leave.
            const auto oldest = window.front();
            window.pop_front();
            window.push_back (x);
            EXPECT_EQ (lo.push (x), oldest);
            hi.push (x);
            ASSERT_EQ (lo.current(), *std::min_element (window.begin(), window.end())) << n << " " << i;
            ASSERT_EQ (hi.current(), *std::max_element (window.begin(), window.end())) << n << " " << i;
        }
    }
}

TEST (SlidingMin, FewDistinctValuesWhereMostPushesLeaveTheUpperNodesAsTheyAre)
{
    // A push stops climbing at the first node it leaves unchanged; with three values that happens at
    // every level, across fills.
    std::mt19937 rng (9);
    std::uniform_int_distribution<int> pick (-1, 1);

    // By the level sizes above, 9 and 64 have two levels and 513 has four (520, 72, 16, 8), so a
    // climb can end early at different heights.
    for (std::uint32_t n : { 9u, 64u, 513u })
    {
        SlidingMin lo;
        SlidingMax hi;
        lo.setLength (n, 0.0);
        hi.setLength (n, 0.0);
        std::deque<double> window (n, 0.0);

        for (int i = 0; i < 6000; ++i)
        {
            // Fills come at steps 700, 2200, 3700 and 5200. None falls at the end of a pass for
            // these lengths: 700 pushes at length 513, for example, are one full pass and 187
            // more.
            if (i % 1500 == 700)
            {
                lo.fill (1.0);
                hi.fill (1.0);
                window.assign (n, 1.0);
            }

            const auto x = (double) pick (rng);
            window.pop_front();
            window.push_back (x);
            lo.push (x);
            hi.push (x);
            ASSERT_EQ (lo.current(), *std::min_element (window.begin(), window.end())) << n << " " << i;
            ASSERT_EQ (hi.current(), *std::max_element (window.begin(), window.end())) << n << " " << i;
        }
    }
}

TEST (SlidingMin, SameLengthKeepsContentsAndFillRestarts)
{
    SlidingMin m;
    m.setLength (4, 0.0);
    m.push (-3.0);
    // Setting the length it already has ignores the new fill value: the minimum stays -3, where a
    // refill would give 10.
    m.setLength (4, 10.0);
    EXPECT_EQ (m.current(), -3.0);
    m.fill (2.0);
    EXPECT_EQ (m.current(), 2.0);
    EXPECT_EQ (m.getPosition(), 0u);

    SlidingMin empty;
    EXPECT_EQ (empty.push (1.0), 1.0); // no storage yet: nothing breaks
}

TEST (SlidingMin, AFillMidStreamAndARebuildActAsTheWindowTheyDescribe)
{
    // fill writes each group only when the next pass of pushes reaches it, and rebuild builds a window
    // bottom-up; both must give exactly what a full fill and the pushes give, whatever was in the tree.
    std::mt19937 rng (3);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);

    for (std::uint32_t n : { 1u, 2u, 7u, 8u, 9u, 63u, 64u, 65u, 100u, 513u, 4097u })
    {
        SlidingMin lo;
        SlidingMax hi;
        lo.setLength (n, 0.0);
        hi.setLength (n, 0.0);
        std::deque<double> window (n, 0.0);

        // ASSERT inside a lambda returns from the lambda alone, so after a mismatch here the loops
        // go on and may report many more. Step -1 marks the check made straight after a fill or
        // rebuild.
        const auto check = [&] (int step)
        {
            ASSERT_EQ (lo.current(), *std::min_element (window.begin(), window.end())) << n << " " << step;
            ASSERT_EQ (hi.current(), *std::max_element (window.begin(), window.end())) << n << " " << step;
        };

        for (int round = 0; round < 3; ++round)
        {
            // More than one full pass, so the previous fill or rebuild is overwritten completely
            // and pushing goes on beyond it. Length 100 gets 138 pushes, which stops 38 into the
            // second pass.
            for (std::uint32_t i = 0; i < n + n / 3 + 5; ++i)
            {
                const auto x = dist (rng);
                // The returned values prove the stored entries too: after a fill, a group not yet
                // written must still hand back the fill value, not what lay there before.
                ASSERT_EQ (lo.push (x), window.front()) << n << " " << i;
                hi.push (x);
                window.pop_front();
                window.push_back (x);
                check ((int) i);
            }

            // a fill somewhere in the middle of a pass, or a rebuild from values
            const auto value = dist (rng);
            if (round == 1)
            {
                std::vector<double> values (n);
                for (auto& v : values)
                    v = dist (rng);
                // Index 0 is the oldest value: the deque takes the same order, and its front is
                // what the next push must return.
                lo.rebuild ([&] (std::uint32_t i) { return values[i]; });
                hi.rebuild ([&] (std::uint32_t i) { return values[i]; });
                window.assign (values.begin(), values.end());
            }
            else
            {
                lo.fill (value);
                hi.fill (value);
                window.assign (n, value);
            }

            check (-1);
        }
    }
}

TEST (StereoSlidingMin, EachLaneHasItsOwnMinimum)
{
    StereoSlidingMin m;
    m.setLength (0.001, 10000.0, { 5.0, 5.0 }); // 10 frames
    EXPECT_EQ (m.getLength(), 10u);

    std::mt19937 rng (9);
    std::uniform_real_distribution<double> dist (0.0, 1.0);
    std::deque<StereoFrame> window (10, StereoFrame { 5.0, 5.0 });

    for (int i = 0; i < 500; ++i)
    {
        const StereoFrame x { dist (rng), dist (rng) };
        window.pop_front();
        window.push_back (x);
        m.push (x);

        // The start value 1e300 is above the fill of 5 and the draws below 1, so it cannot win in
        // either lane.
        StereoFrame expected { 1e300, 1e300 };
        for (auto f : window)
            expected = StereoFrame::min (expected, f);
        ASSERT_EQ (m.current(), expected);
    }
}

// The node reductions give the scalar grouping's bits: which zero wins a tie of +0 and -0, and what a NaN
// does, depend on the order of the comparisons.
TEST (SlidingExtremeTree, NodeReductionsKeepTheScalarGroupingsTiesAndNaNs)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto scalarMin = [] (const double* g)
    {
        // std::min returns its first argument unless the second is smaller, so a tie keeps the
        // first zero, and a NaN stays when it comes first but is dropped when second. In { 1, 2,
        // nan, 3, 4, nan, 5, 6 } the even entries give 1, the odd ones give 2 although g[5] beats
        // g[7], and the result is 1.
        return std::min (std::min (std::min (g[0], g[2]), std::min (g[4], g[6])),
                         std::min (std::min (g[1], g[3]), std::min (g[5], g[7])));
    };
    const auto scalarMax = [] (const double* g)
    {
        return std::max (std::max (std::max (g[0], g[2]), std::max (g[4], g[6])),
                         std::max (std::max (g[1], g[3]), std::max (g[5], g[7])));
    };

    std::vector<std::array<double, 8>> groups {
        { 1, 2, 3, 4, 5, 6, 7, 8 }, { 8, 7, 6, 5, 4, 3, 2, 1 }, { 0.0, -0.0, 0.0, -0.0, -0.0, 0.0, -0.0, 0.0 },
        { -0.0, 0.0, -0.0, 0.0, 0.0, -0.0, 0.0, -0.0 }, { nan, 1, 2, nan, 3, 4, 5, 6 }, { 1, 2, nan, 3, 4, nan, 5, 6 },
        { 1, 2, 3, 4, 5, 6, nan, nan }, { nan, nan, nan, nan, 0, -0.0, 1, -1 } };

    std::mt19937 rng (3);
    std::uniform_int_distribution<int> pick (0, 4);
    // With five values for eight places, every random group has repeats, and zeros of both signs
    // and NaNs meet in many positions.
    const double pool[] = { 0.0, -0.0, 1.0, -1.0, nan };
    for (int k = 0; k < 500; ++k)
    {
        std::array<double, 8> g;
        for (auto& v : g)
            v = pool[pick (rng)];
        groups.push_back (g);
    }

    for (const auto& g : groups)
    {
        const auto mn = minOfFourPairs (g.data()), mx = maxOfFourPairs (g.data());
        const auto emn = scalarMin (g.data()), emx = scalarMax (g.data());
        // Bytes are compared because == takes +0 and -0 as equal and a NaN as unequal to itself.
        EXPECT_EQ (std::memcmp (&mn, &emn, sizeof (double)), 0);
        EXPECT_EQ (std::memcmp (&mx, &emx, sizeof (double)), 0);
    }
}

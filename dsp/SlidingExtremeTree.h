#pragma once

#include "dsp/AlignedStorage.h"
#include "dsp/Lane.h"
#include "dsp/StereoFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif

/** Node reductions of the sliding trees: a group of 8 doubles taken as four stereo pairs, lane-wise over
    the pairs, then across the two lanes. The SSE2 form takes the same minima in the same grouping:
    std::min (x, y) is _mm_min_pd (y, x) and std::max (x, y) is _mm_max_pd (y, x), ties and NaNs included. */
inline double minOfFourPairs (const double* g) noexcept
{
#if defined(__SSE2__) || defined(_M_X64)
    const __m128d a = _mm_min_pd (_mm_loadu_pd (g + 2), _mm_loadu_pd (g));
    const __m128d b = _mm_min_pd (_mm_loadu_pd (g + 6), _mm_loadu_pd (g + 4));
    const __m128d lr = _mm_min_pd (b, a);
    return std::min (_mm_cvtsd_f64 (lr), _mm_cvtsd_f64 (_mm_unpackhi_pd (lr, lr)));
#else
    const auto l = std::min (std::min (g[0], g[2]), std::min (g[4], g[6]));
    const auto r = std::min (std::min (g[1], g[3]), std::min (g[5], g[7]));
    return std::min (l, r);
#endif
}

inline double maxOfFourPairs (const double* g) noexcept
{
#if defined(__SSE2__) || defined(_M_X64)
    const __m128d a = _mm_max_pd (_mm_loadu_pd (g + 2), _mm_loadu_pd (g));
    const __m128d b = _mm_max_pd (_mm_loadu_pd (g + 6), _mm_loadu_pd (g + 4));
    const __m128d lr = _mm_max_pd (b, a);
    return std::max (_mm_cvtsd_f64 (lr), _mm_cvtsd_f64 (_mm_unpackhi_pd (lr, lr)));
#else
    const auto l = std::max (std::max (g[0], g[2]), std::max (g[4], g[6]));
    const auto r = std::max (std::max (g[1], g[3]), std::max (g[5], g[7]));
    return std::max (l, r);
#endif
}

/** Lane-wise minimum of 8 frames. */
inline StereoFrame minOfEightPairs (const StereoFrame* g) noexcept
{
    const auto a = StereoFrame::min (StereoFrame::min (g[0], g[1]), StereoFrame::min (g[2], g[3]));
    const auto b = StereoFrame::min (StereoFrame::min (g[4], g[5]), StereoFrame::min (g[6], g[7]));
    return StereoFrame::min (a, b);
}

/** Minimum or maximum over the last n pushed values (`SlidingMin`, `SlidingMax`: doubles;
    `StereoSlidingMin`: stereo frames lane by lane), kept in an 8-ary tree: level 0 is the window
    (a ring of n leaves padded to a multiple of 8), each further level one node per group of 8 below
    (padded likewise), the root stored right after the last level at tree[treeSize]. Each push updates
    one group of 8 per level, up to the first node it leaves unchanged. Filler entries hold the neutral
    value so they never win.

    fill is deferred: it sets the root at once, and each group of 8 is written with the fill value when the
    first push after the fill reaches it, so a fill costs O(1) and the window's first pass a few more writes
    per push, never a whole window in one block. rebuild writes a whole window bottom-up in one pass.

    Traits provide: Element, neutral(), reduce (const Element* group8).
    setLength allocates (prepare step); fill, rebuild and push are allocation-free (audio thread). One owner. */
template <typename Traits>
class SlidingExtremeTree
{
public:
    using Element = typename Traits::Element;

    SlidingExtremeTree() noexcept = default;
    ~SlidingExtremeTree() { AlignedStorage::release (tree); }

    SlidingExtremeTree (const SlidingExtremeTree&) = delete;
    SlidingExtremeTree& operator= (const SlidingExtremeTree&) = delete;

    SlidingExtremeTree (SlidingExtremeTree&& o) noexcept
        : position (std::exchange (o.position, 0u)), length (std::exchange (o.length, 0u)),
          tree (std::exchange (o.tree, nullptr)), treeSize (std::exchange (o.treeSize, 0)),
          deferredValue (o.deferredValue), deferred (std::exchange (o.deferred, false))
    {
    }

    SlidingExtremeTree& operator= (SlidingExtremeTree&& o) noexcept
    {
        if (this != &o)
        {
            AlignedStorage::release (tree);
            position = std::exchange (o.position, 0u);
            length = std::exchange (o.length, 0u);
            tree = std::exchange (o.tree, nullptr);
            treeSize = std::exchange (o.treeSize, 0);
            deferredValue = o.deferredValue;
            deferred = std::exchange (o.deferred, false);
        }
        return *this;
    }

    /** Number of elements in all padded levels for a window of n (the root is one more). */
    static int computeTreeSize (std::uint32_t n) noexcept
    {
        std::size_t total = 0;
        std::size_t count = n;

        while (count > 1)
        {
            count = AlignedStorage::padToMultipleOf8 (count);
            total += count;
            count /= 8;
        }

        return (int) total;
    }

    /** Window of n values (at least 1), every entry set to fillValue. Nothing happens when n equals the
        current length. Allocates. */
    void setLength (std::uint32_t n, Element fillValue)
    {
        n = std::max (n, 1u);

        if (n == length && tree != nullptr)
            return;

        AlignedStorage::release (tree);
        treeSize = computeTreeSize (n);
        tree = AlignedStorage::allocateArray<Element> ((std::size_t) treeSize + 1);
        length = tree != nullptr ? n : 0u;
        // The new tree is zeroed by the system: a fill of 0 writes only the neutral filler entries.
        writeLevels (fillValue, ! isZero (fillValue));
    }

    /** Window of ceil (seconds x rate) values (at least 1), filled with fillValue; nothing when unchanged.
        Allocates. */
    void setLength (double seconds, double rate, Element fillValue)
    {
        const auto product = seconds * rate;
        const auto n = std::isfinite (product) && product > 0.0 ? (std::uint32_t) std::ceil (product) : 0u;
        setLength (n, fillValue);
    }

    /** Every leaf and node = x, filler entries neutral, position 0. Deferred: the root is x at once, the
        groups are written as the pushes of the next pass reach them (see the class note). */
    void fill (Element x) noexcept
    {
        position = 0;

        if (tree == nullptr)
            return;

        tree[treeSize] = x;
        deferredValue = x;
        deferred = length > 1;
    }

    /** fill, written out at once (every level). */
    void fillNow (Element x) noexcept { writeLevels (x, true); }

    /** The window becomes valueAt (0) .. valueAt (n - 1), oldest first, as if a fill were followed by n
        pushes of them, but built bottom-up in one pass. Position 0. */
    template <typename ValueAt>
    void rebuild (ValueAt&& valueAt) noexcept
    {
        position = 0;
        deferred = false;

        if (tree == nullptr)
            return;

        if (length <= 1)
        {
            tree[0] = valueAt (0u);
            return;
        }

        for (std::uint32_t i = 0; i < length; ++i)
            tree[i] = valueAt (i);

        std::size_t levelStart = 0;
        std::size_t count = length;

        while (count > 1)
        {
            const auto padded = AlignedStorage::padToMultipleOf8 (count);
            std::fill (tree + levelStart + count, tree + levelStart + padded, Traits::neutral());

            for (std::size_t group = 0; group < padded / 8; ++group)
                tree[levelStart + padded + group] = Traits::reduce (tree + levelStart + 8 * group);

            levelStart += padded;
            count = padded / 8;
        }
    }

    /** Replaces the oldest value with x and returns the value replaced. */
    Element push (Element x) noexcept
    {
        if (tree == nullptr)
            return x;

        auto p = position;

        if (deferred)
            writeDeferredGroups (p);

        const auto replaced = tree[p];
        tree[p] = x;

        if (++position == length)
        {
            position = 0;
            deferred = false; // every group has been written in this pass
        }

        std::size_t levelStart = 0;
        std::size_t count = length;

        // Every node holds the reduction of its group (written nodes: deferred groups get theirs before
        // the push reaches them), so a node that keeps its bits leaves every node above it as it is.
        while (count > 1)
        {
            const auto padded = AlignedStorage::padToMultipleOf8 (count);
            const auto group = p / 8;
            const auto reduced = Traits::reduce (tree + levelStart + 8 * group);
            auto& node = tree[levelStart + padded + group];

            if (std::memcmp (&node, &reduced, sizeof (Element)) == 0)
                break;

            node = reduced;
            p = group;
            levelStart += padded;
            count = padded / 8;
        }

        return replaced;
    }

    /** The extreme of the window (the root); the neutral value before setLength. */
    Element current() const noexcept { return tree != nullptr ? tree[treeSize] : Traits::neutral(); }

    std::uint32_t getLength() const noexcept { return length; }
    int getTreeSize() const noexcept { return treeSize; }
    std::uint32_t getPosition() const noexcept { return position; }

    /** Raw storage (treeSize + 1 entries), for inspection. */
    const Element* data() const noexcept { return tree; }

private:
    /** fillNow; with writeEntries false the entries are left as they are (a new tree's zeros). */
    void writeLevels (Element x, bool writeEntries) noexcept
    {
        position = 0;
        deferred = false;

        if (tree == nullptr)
            return;

        std::size_t levelStart = 0;
        std::size_t count = length;

        while (count > 1)
        {
            const auto padded = AlignedStorage::padToMultipleOf8 (count);
            if (writeEntries)
                std::fill (tree + levelStart, tree + levelStart + count, x);
            std::fill (tree + levelStart + count, tree + levelStart + padded, Traits::neutral());
            levelStart += padded;
            count = padded / 8;
        }

        tree[treeSize] = x;
    }

    static bool isZero (Element x) noexcept
    {
        if constexpr (isStereoLane<Element>)
            return x.left == 0.0 && x.right == 0.0;
        else
            return x == 0.0;
    }

    /** Before the push at leaf p in the pass after a deferred fill: the groups that this push is the first
        to reach (at level 0 when p starts a group, one level up whenever the node below starts its group
        too) get the fill value, filler entries the neutral one. */
    void writeDeferredGroups (std::uint32_t p) noexcept
    {
        std::size_t levelStart = 0;
        std::size_t count = length;
        std::size_t node = p;

        while (count > 1 && node % 8 == 0)
        {
            const auto padded = AlignedStorage::padToMultipleOf8 (count);

            for (std::size_t i = node; i < node + 8; ++i)
                tree[levelStart + i] = i < count ? deferredValue : Traits::neutral();

            levelStart += padded;
            count = padded / 8;
            node /= 8;
        }
    }

    std::uint32_t position = 0;
    std::uint32_t length = 0;
    Element* tree = nullptr;
    int treeSize = 0;
    Element deferredValue {};
    bool deferred = false;
};

struct SlidingMinTraits
{
    using Element = double;
    static constexpr double neutral() noexcept { return std::numeric_limits<double>::max(); }
    static double reduce (const double* g) noexcept { return minOfFourPairs (g); }
};

struct SlidingMaxTraits
{
    using Element = double;
    static constexpr double neutral() noexcept { return -std::numeric_limits<double>::max(); }
    static double reduce (const double* g) noexcept { return maxOfFourPairs (g); }
};

struct StereoSlidingMinTraits
{
    using Element = StereoFrame;
    static constexpr StereoFrame neutral() noexcept { return StereoFrame::broadcast (std::numeric_limits<double>::max()); }
    static StereoFrame reduce (const StereoFrame* g) noexcept { return minOfEightPairs (g); }
};

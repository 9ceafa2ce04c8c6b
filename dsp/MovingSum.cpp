#include "dsp/MovingSum.h"

#include <algorithm>

namespace
{
    bool anyLaneNonZero (double x) noexcept { return x != 0.0; }
    bool anyLaneNonZero (StereoFrame x) noexcept { return x.left != 0.0 || x.right != 0.0; }
}

template <typename Lane, UnchangedLengthFill unchangedLengthFill>
void BasicMovingSum<Lane, unchangedLengthFill>::setLength (std::uint32_t n, Lane fillValue)
{
    n = std::max (n, 1u);

    if (n != ring.size())
        resize (n);
    else if (unchangedLengthFill == UnchangedLengthFill::skipped)
        return;

    if (anyLaneNonZero (fillValue))
        fill (fillValue);
}

template <typename Lane, UnchangedLengthFill unchangedLengthFill>
void BasicMovingSum<Lane, unchangedLengthFill>::matchLength (const BasicMovingSum& other)
{
    if (other.ring.size() != ring.size() && ! other.ring.empty())
        resize ((std::uint32_t) other.ring.size());
}

template <typename Lane, UnchangedLengthFill unchangedLengthFill>
void BasicMovingSum<Lane, unchangedLengthFill>::resize (std::uint32_t n)
{
    writeDeferred();
    ring.resize (n, Lane {});
    inverseLength = 1.0 / (double) n;

    if (position >= n)
        position = 0;
}

template <typename Lane, UnchangedLengthFill unchangedLengthFill>
void BasicMovingSum<Lane, unchangedLengthFill>::writeDeferred() noexcept
{
    if (deferred)
        std::fill (ring.begin() + position, ring.end(), deferredValue);

    deferred = false;
}

template <typename Lane, UnchangedLengthFill unchangedLengthFill>
void BasicMovingSum<Lane, unchangedLengthFill>::fill (Lane x) noexcept
{
    deferredValue = x;
    deferred = ! ring.empty();
    position = 0;
    cycleSum = Lane {};
    cycleCount = 0;
    carrySum = x * (double) ring.size();
}

template class BasicMovingSum<double, UnchangedLengthFill::skipped>;
template class BasicMovingSum<StereoFrame, UnchangedLengthFill::applied>;

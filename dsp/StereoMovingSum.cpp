/*
 * Handles filling and resizing for the two-lane moving sum. A fill is only noted as one value, and
 * resize writes that pending value into the ring before the ring changes size.
 */
#include "dsp/StereoMovingSum.h"

#include <algorithm>

void StereoMovingSum::writeDeferred() noexcept
{
    if (deferred)
        std::fill (ring.begin() + position, ring.end(), deferredValue);

    deferred = false;
}

void StereoMovingSum::resize (std::uint32_t n)
{
    writeDeferred();
    ring.resize (n, StereoFrame {});
    inverseLength = 1.0 / (double) n;

    if (position >= n)
        position = 0;
}

void StereoMovingSum::setLength (std::uint32_t n, StereoFrame fillPair)
{
    n = std::max (n, 1u);

    if (n != ring.size())
        resize (n);

    if (fillPair.left != 0.0 || fillPair.right != 0.0)
        fill (fillPair);
}

void StereoMovingSum::matchLength (const StereoMovingSum& other)
{
    if (other.ring.size() != ring.size() && ! other.ring.empty())
        resize ((std::uint32_t) other.ring.size());
}

void StereoMovingSum::fill (StereoFrame x) noexcept
{
    deferredValue = x;
    deferred = ! ring.empty();
    position = 0;
    cycleSum = {};
    cycleCount = 0;
    // A window full of x sums to x times its length: 4 frames of 0.5 give 2.
    carrySum = x * (double) ring.size();
}

/*
 * Manages the ring behind the moving sum: its length, its copies and its constant-time fill. A
 * fill only records the value and resets the sums, leaving old contents in the ring until pushes
 * overwrite them. Whatever changes the length must therefore write the pending values out first,
 * and a copy must carry the pending state along with the ring.
 */
#include "dsp/MovingSum.h"

#include <algorithm>
#include <new>

namespace
{
    bool anyLaneNonZero (double x) noexcept { return x != 0.0; }
    bool anyLaneNonZero (StereoFrame x) noexcept { return x.left != 0.0 || x.right != 0.0; }
}

template <typename Lane, UnchangedLengthFill unchangedLengthFill>
void BasicMovingSum<Lane, unchangedLengthFill>::setLength (std::uint32_t n, Lane fillValue)
{
    n = std::max (n, 1u);

    if (n != length)
        resize (n);
    else if (unchangedLengthFill == UnchangedLengthFill::skipped)
        return;

    if (anyLaneNonZero (fillValue))
        fill (fillValue);
}

template <typename Lane, UnchangedLengthFill unchangedLengthFill>
void BasicMovingSum<Lane, unchangedLengthFill>::matchLength (const BasicMovingSum& other)
{
    // A window that has no length yet is passed over, since a length of 0 has no finite inverse.
    if (other.length != length && other.length > 0)
        resize (other.length);
}

template <typename Lane, UnchangedLengthFill unchangedLengthFill>
void BasicMovingSum<Lane, unchangedLengthFill>::resize (std::uint32_t n)
{
    // After a fill of 4 values and 2 pushes, slots 2 and 3 still hold old data; they need their
    // real value before the copy below.
    writeDeferred();
    // The values kept from the start, the new ones 0 as the system hands them out.
    auto* resized = AlignedStorage::allocateArray<Lane> (n);
    // The old ring is released only once the new one exists, so a failed allocation leaves the
    // window usable.
    if (resized == nullptr)
        throw std::bad_alloc();
    std::copy_n (ring, std::min (n, length), resized);
    AlignedStorage::release (ring);
    ring = resized;
    length = n;
    inverseLength = 1.0 / (double) n;

    // Shrinking from 8 to 4 with position 6 would leave the next push outside the ring.
    if (position >= n)
        position = 0;
}

template <typename Lane, UnchangedLengthFill unchangedLengthFill>
BasicMovingSum<Lane, unchangedLengthFill>& BasicMovingSum<Lane, unchangedLengthFill>::operator= (const BasicMovingSum& other)
{
    if (this == &other)
        return *this;

    if (other.length != length)
    {
        auto* copy = other.length > 0 ? AlignedStorage::allocateArray<Lane> (other.length) : nullptr;
        if (other.length > 0 && copy == nullptr)
            throw std::bad_alloc();
        AlignedStorage::release (ring);
        ring = copy;
        length = other.length;
    }
    std::copy_n (other.ring, length, ring);
    position = other.position;
    inverseLength = other.inverseLength;
    cycleSum = other.cycleSum;
    carrySum = other.carrySum;
    cycleCount = other.cycleCount;
    deferredValue = other.deferredValue;
    deferred = other.deferred;
    return *this;
}

template <typename Lane, UnchangedLengthFill unchangedLengthFill>
void BasicMovingSum<Lane, unchangedLengthFill>::writeDeferred() noexcept
{
    if (deferred)
        std::fill (ring + position, ring + length, deferredValue);

    deferred = false;
}

template <typename Lane, UnchangedLengthFill unchangedLengthFill>
void BasicMovingSum<Lane, unchangedLengthFill>::fill (Lane x) noexcept
{
    deferredValue = x;
    deferred = length > 0;
    position = 0;
    cycleSum = Lane {};
    cycleCount = 0;
    // The whole sum starts in carrySum: 4 values of 0.5 give 2, and a push of 1 then makes
    // cycleSum 1 and carrySum 1.5, together 2.5.
    carrySum = x * (double) length;
}

template class BasicMovingSum<double, UnchangedLengthFill::skipped>;
template class BasicMovingSum<StereoFrame, UnchangedLengthFill::applied>;

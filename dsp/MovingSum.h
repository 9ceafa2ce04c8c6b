#pragma once

#include "dsp/AlignedStorage.h"
#include "dsp/Lane.h"

#include <cstdint>

/** What setLength does with a fill when the length stays the same. The stereo windows refill (their owners
    restart a window by setting its length again); the mono ones leave an unchanged window alone. */
enum class UnchangedLengthFill
{
    skipped, ///< unchanged n: nothing happens, the fill is not applied
    applied  ///< unchanged n: a non-zero fill still refills the window and re-bases the sums
};

/** Sum and mean of the last n pushed values without drift, over a lane type (see Lane.h): `MovingSum` for
    one channel, `StereoMovingSum` for stereo frames lane by lane.

    The window sum is cycleSum + carrySum: every n pushes it is re-based on cycleSum, a sum of exactly
    the n values now in the ring, so rounding errors cannot accumulate. fill is O(1): the values it sets
    are taken as the pushes of the next pass reach them, never written all at once. setLength and
    matchLength allocate (prepare step); fill and push are O(1) and allocation-free (audio thread). One owner. */
template <typename Lane, UnchangedLengthFill unchangedLengthFill>
class BasicMovingSum
{
public:
    BasicMovingSum() = default;
    ~BasicMovingSum() { AlignedStorage::release (ring); }
    /** Copies allocate; an assignment between windows of one length allocates nothing (a saved state put back
        on the audio thread). */
    BasicMovingSum (const BasicMovingSum& other) { *this = other; }
    BasicMovingSum& operator= (const BasicMovingSum& other);

    /** Adds x and drops the oldest value. Does nothing before the first setLength. */
    void push (Lane x) noexcept
    {
        if (length == 0)
            return;

        cycleSum += x;
        carrySum -= deferred ? deferredValue : ring[position];
        ring[position] = x;

        if (++position >= length)
        {
            position = 0;
            deferred = false; // the pass after a fill has written every value
        }

        // ">=" rather than "==": after the length shrank the count may already be past it.
        if (++cycleCount >= (std::int32_t) length)
        {
            carrySum = cycleSum;
            cycleSum = Lane {};
            cycleCount = 0;
        }
    }

    /** Window of n values (n >= 1). When n differs the ring is resized (new values 0, surplus dropped from
        the end). A fill with any lane non-zero then sets every value to it and re-bases the sums, while a
        fill of 0 keeps values and sums (exact again after a re-base). With an unchanged n the fill is
        applied or skipped as unchangedLengthFill says. Allocates. */
    void setLength (std::uint32_t n, Lane fill);

    /** Takes other's length when it differs (inverse length and position follow); no fill. Allocates. */
    void matchLength (const BasicMovingSum& other);

    /** Sets every value to x and the sums to n x (the values are taken by the next pass of pushes). */
    void fill (Lane x) noexcept;

    /** Every value 0 and both sums 0. */
    void clear() noexcept { fill (Lane {}); }

    Lane getSum() const noexcept { return cycleSum + carrySum; }
    Lane getMean() const noexcept { return (cycleSum + carrySum) * inverseLength; }
    std::uint32_t getLength() const noexcept { return length; }
    std::uint32_t getPosition() const noexcept { return position; }
    Lane getCarrySum() const noexcept { return carrySum; }
    Lane getCycleSum() const noexcept { return cycleSum; }

private:
    void resize (std::uint32_t n);
    void writeDeferred() noexcept;

    // Zeroed by the system as it is handed out (AlignedStorage), so that a new window costs no pass.
    Lane* ring = nullptr;
    std::uint32_t length = 0;
    std::uint32_t position = 0;
    double inverseLength = 1.0;
    Lane cycleSum {};
    Lane carrySum {};
    std::int32_t cycleCount = 0;
    Lane deferredValue {};
    bool deferred = false; // the values from position on are deferredValue (the pass after a fill)
};

// The out-of-line members are compiled once, in MovingSum.cpp.
extern template class BasicMovingSum<double, UnchangedLengthFill::skipped>;
extern template class BasicMovingSum<StereoFrame, UnchangedLengthFill::applied>;

/** One channel; setLength with an unchanged length does nothing. */
using MovingSum = BasicMovingSum<double, UnchangedLengthFill::skipped>;

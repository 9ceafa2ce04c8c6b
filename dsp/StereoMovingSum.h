#pragma once

#include "dsp/StereoFrame.h"

#include <cstdint>
#include <vector>

/** MovingSum lane by lane over stereo frames: the drift-free sum and mean of the last n frames.
    setLength and matchLength allocate (prepare step); push is allocation-free (audio thread). */
class StereoMovingSum
{
public:
    StereoMovingSum() = default;

    /** Adds a frame and drops the oldest. Does nothing before the first setLength. */
    void push (StereoFrame x) noexcept
    {
        if (ring.empty())
            return;

        cycleSum += x;
        carrySum -= deferred ? deferredValue : ring[position];
        ring[position] = x;

        if (++position >= ring.size())
        {
            position = 0;
            deferred = false; // the pass after a fill has written every value
        }

        if (++cycleCount >= (std::int32_t) ring.size())
        {
            carrySum = cycleSum;
            cycleSum = {};
            cycleCount = 0;
        }
    }

    /** Window of n frames (n >= 1); resizes when n differs (new frames 0, surplus dropped from the end).
        A fill pair with either lane non-zero then refills the window and re-bases the sums, even when n is
        unchanged; (0, 0) keeps values and sums. Allocates. */
    void setLength (std::uint32_t n, StereoFrame fillPair);

    /** Takes other's length when it differs (inverse length and position follow); no fill. Allocates. */
    void matchLength (const StereoMovingSum& other);

    /** Every frame = x, position 0, cycle cleared, carrySum = n x. O(1): the frames are taken by the next
        pass of pushes, never written all at once. */
    void fill (StereoFrame x) noexcept;

    /** Every frame 0 and both sums 0. */
    void clear() noexcept { fill ({}); }

    StereoFrame getSum() const noexcept { return cycleSum + carrySum; }
    StereoFrame getMean() const noexcept { return (cycleSum + carrySum) * inverseLength; }
    std::uint32_t getLength() const noexcept { return (std::uint32_t) ring.size(); }

private:
    void resize (std::uint32_t n);
    void writeDeferred() noexcept;

    std::vector<StereoFrame> ring;
    std::uint32_t position = 0;
    double inverseLength = 1.0;
    StereoFrame cycleSum;
    StereoFrame carrySum;
    std::int32_t cycleCount = 0;
    StereoFrame deferredValue;
    bool deferred = false; // the frames from position on are deferredValue (the pass after a fill)
};

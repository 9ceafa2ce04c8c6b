#pragma once

#include <cstdint>
#include <vector>

/** Sum and mean of the last n pushed values without drift.

    The window sum is cycleSum + carrySum: every n pushes it is re-based on cycleSum, a sum of exactly
    the n values now in the ring, so rounding errors cannot accumulate. fill is O(1): the values it sets
    are taken as the pushes of the next pass reach them, never written all at once. setLength allocates
    (prepare step); fill and push are O(1) and allocation-free (audio thread). One owner. */
class MovingSum
{
public:
    MovingSum() = default;

    /** Adds x and drops the oldest value. Does nothing before the first setLength. */
    void push (double x) noexcept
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

        // ">=" rather than "==": after the length shrank the count may already be past it.
        if (++cycleCount >= (std::int32_t) ring.size())
        {
            carrySum = cycleSum;
            cycleSum = 0.0;
            cycleCount = 0;
        }
    }

    /** Window of n values (n >= 1). Unchanged n: nothing (fill is not applied). Otherwise the ring is
        resized (new values 0, surplus dropped from the end); a non-zero fill then sets every value to it
        and re-bases the sums, while fill 0 keeps values and sums (exact again after a re-base).
        Allocates. */
    void setLength (std::uint32_t n, double fill);

    /** Sets every value to x and the sums to n x (the values are taken by the next pass of pushes). */
    void fill (double x) noexcept;

    double getSum() const noexcept { return cycleSum + carrySum; }
    double getMean() const noexcept { return (cycleSum + carrySum) * inverseLength; }
    std::uint32_t getLength() const noexcept { return (std::uint32_t) ring.size(); }
    std::uint32_t getPosition() const noexcept { return position; }
    double getCarrySum() const noexcept { return carrySum; }
    double getCycleSum() const noexcept { return cycleSum; }

private:
    void writeDeferred() noexcept;

    std::vector<double> ring;
    std::uint32_t position = 0;
    double inverseLength = 1.0;
    double cycleSum = 0.0;
    double carrySum = 0.0;
    std::int32_t cycleCount = 0;
    double deferredValue = 0.0;
    bool deferred = false; // the values from position on are deferredValue (the pass after a fill)
};

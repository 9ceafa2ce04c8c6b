#pragma once

#include <cstdint>

/** The three most extreme values of a signal (largest, or smallest) with their positions, kept more than
    a minimum distance apart: the hotspots of a disc side. Entries are best first; an empty entry has
    value 0 and position -1. Ties never replace an entry (the earlier position wins). Plain data: one
    owner at a time, no allocation. */
class ExtremaTracker
{
public:
    static constexpr int numEntries = 3;

    explicit ExtremaTracker (bool keepLargest = true) noexcept : largest (keepLargest) {}

    /** Offers value x at position p. A new best drops entries within minDistance of it; a lesser value
        within minDistance of a better entry is ignored. */
    void add (double x, std::int64_t p, std::int64_t minDistance) noexcept;

    /** Empties all entries; the mode stays. */
    void clear() noexcept;

    /** Largest-value mode and all entries empty. */
    void reset() noexcept
    {
        largest = true;
        clear();
    }

    void setKeepLargest (bool keepLargest) noexcept { largest = keepLargest; }
    bool keepsLargest() const noexcept { return largest; }

    /** Entry i (0 = best) holds a value when its position is not -1. */
    bool isValid (int i) const noexcept { return i >= 0 && i < numEntries && positions[i] != -1; }
    double getValue (int i) const noexcept { return values[i]; }
    std::int64_t getPosition (int i) const noexcept { return positions[i]; }

    /** The value stored for position p, if an entry has it. */
    bool findValueAt (std::int64_t p, double& value) const noexcept;

    /** Merges other's valid entries with their values mirrored against reference (reference - value) into
        this one, keeping the three best entries of distinct positions by this tracker's mode; on ties this
        tracker's entries, then other's in order, come first. */
    void mergeMirrored (const ExtremaTracker& other, double reference) noexcept;

private:
    bool better (double a, double b) const noexcept { return largest ? a > b : a < b; }

    bool largest = true;
    double values[numEntries] { 0.0, 0.0, 0.0 };
    std::int64_t positions[numEntries] { -1, -1, -1 };
};

/*
 * Ranks up to three values with their positions as a signal is offered value by value, and can
 * fold in a second ranking mirrored about a reference. Filled slots stay packed at the front, best
 * first, and position -1, not value 0, marks an empty one. The direction of comparison comes from
 * better(), so the same steps serve maxima and minima.
 */
#include "dsp/ExtremaTracker.h"

namespace
{
    bool near (std::int64_t p, std::int64_t q, std::int64_t d) noexcept
    {
        // Both bounds count as near: q = 100 with d = 10 covers 90 to 110.
        return q != -1 && q - d <= p && p <= q + d;
    }
}

void ExtremaTracker::clear() noexcept
{
    for (int i = 0; i < numEntries; ++i)
    {
        values[i] = 0.0;
        positions[i] = -1;
    }
}

void ExtremaTracker::add (double x, std::int64_t p, std::int64_t d) noexcept
{
    auto& B1 = values[0];
    auto& B2 = values[1];
    auto& B3 = values[2];
    auto& P1 = positions[0];
    auto& P2 = positions[1];
    auto& P3 = positions[2];

    // The empty test lets the first value in whatever it is; in smallest mode a 5 would lose to
    // the placeholder 0.
    if (better (x, B1) || P1 == -1)
    {
        B3 = B2; P3 = P2;
        B2 = B1; P2 = P1;
        B1 = x;  P1 = p;

        // Checked before the second slot, which may take this entry over: with d = 10, adding 12
        // at 105 to 10 at 100 and 8 at 200 leaves 12 at 105, 8 at 200.
        if (near (p, P3, d)) // the old second
        {
            B3 = 0.0; P3 = -1;
        }

        if (near (p, P2, d)) // the old best
        {
            B2 = B3; P2 = P3;
            B3 = 0.0; P3 = -1;
        }

        return;
    }

    if (x == B1)
        return;

    if (! better (x, B2) && P2 != -1)
    {
        if (x == B2)
            return;

        if ((better (x, B3) || P3 == -1) && ! near (p, P1, d) && ! near (p, P2, d))
        {
            B3 = x; P3 = p;
        }

        return;
    }

    // It ranks second but lies too close to the best entry, so it counts as the same peak.
    if (near (p, P1, d))
        return;

    B3 = B2; P3 = P2;
    B2 = x;  P2 = p;

    if (near (p, P3, d)) // the old second
    {
        B3 = 0.0; P3 = -1;
    }
}

bool ExtremaTracker::findValueAt (std::int64_t p, double& value) const noexcept
{
    // Position -1 would match an empty slot and report its placeholder 0 as found.
    if (p == -1)
        return false;

    for (int i = 0; i < numEntries; ++i)
    {
        if (positions[i] == p)
        {
            value = values[i];
            return true;
        }
    }

    return false;
}

void ExtremaTracker::mergeMirrored (const ExtremaTracker& other, double reference) noexcept
{
    struct Candidate
    {
        double value;
        std::int64_t position;
    };

    // Copied out before clear() empties this tracker's own entries.
    Candidate candidates[2 * numEntries];
    int count = 0;

    for (int i = 0; i < numEntries; ++i)
        if (positions[i] != -1)
            candidates[count++] = { values[i], positions[i] };

    // With reference 10, other's 3 competes here as 7.
    for (int i = 0; i < numEntries; ++i)
        if (other.positions[i] != -1)
            candidates[count++] = { reference - other.values[i], other.positions[i] };

    // Stable selection of the best distinct positions; earlier candidates win ties.
    clear();
    int kept = 0;
    bool used[2 * numEntries] {};

    while (kept < numEntries)
    {
        int best = -1;

        for (int i = 0; i < count; ++i)
        {
            if (used[i])
                continue;

            bool duplicate = false;
            // Only equal positions are rejected; no minimum distance applies in a merge.
            for (int k = 0; k < kept; ++k)
                duplicate = duplicate || positions[k] == candidates[i].position;

            if (duplicate)
            {
                used[i] = true;
                continue;
            }

            if (best < 0 || better (candidates[i].value, candidates[best].value))
                best = i;
        }

        if (best < 0)
            break;

        used[best] = true;
        values[kept] = candidates[best].value;
        positions[kept] = candidates[best].position;
        ++kept;
    }
}

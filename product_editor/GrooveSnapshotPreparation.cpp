/*
 * Turns a filled groove snapshot into its display form once, and places it in time. The
 * displacement loop and the time functions take their record count from validRecords, so they
 * agree on its length. The button text follows from duration, the carried play-head from
 * startTime.
 */
#include "product_editor/GrooveSnapshotPreparation.h"

#include "engine/groove/LacquerUnevenness.h"

#include <cmath>

namespace
{
    bool usableRate (double rate) { return rate > 0.0 && std::isfinite (rate); }
}

std::size_t GrooveSnapshotPreparation::validRecords (const GrooveBuffer::Buffer& b) noexcept
{
    return (std::size_t) std::min<std::uint64_t> ({ b.fill, (std::uint64_t) b.records.size(), (std::uint64_t) b.lateral.size(),
                                                    (std::uint64_t) b.vertical.size() });
}

bool GrooveSnapshotPreparation::prepare (GrooveBuffer::Buffer& b, double lacquerUnevennessPercent)
{
    if (b.prepared != 0)
        return false;

    const auto n = validRecords (b);
    const double amount = std::isfinite (lacquerUnevennessPercent) ? lacquerUnevennessPercent / 100.0 : 0.0;
    if (amount != 0.0)
    {
        LacquerUnevenness unevenness;
        unevenness.reseed (b.seed);
        for (std::size_t i = 0; i < n; ++i)
        {
            auto& r = b.records[i];
            unevenness.applyToWalls (r.phase, r.wallA, r.wallB, amount);
        }
    }
    // The statistics come after the displacement, so they cover the displaced walls, and before
    // the taper, so the narrowed ends do not enter them.
    b.computeStatistics();
    b.taperEnds();
    b.prepared = 1;
    return true;
}

double GrooveSnapshotPreparation::startTime (const GrooveBuffer::Buffer& b) noexcept
{
    if (! usableRate (b.rate))
        return 0.0;
    return (double) (b.lastPosition - (std::int64_t) validRecords (b) + 1) / b.rate;
}

double GrooveSnapshotPreparation::duration (const GrooveBuffer::Buffer& b) noexcept
{
    return usableRate (b.rate) ? (double) validRecords (b) / b.rate : 0.0;
}

juce::String GrooveSnapshotPreparation::buttonText (const GrooveBuffer::Buffer& b)
{
    return "Inspect last " + juce::String (duration (b), 1) + " sec";
}

double GrooveSnapshotPreparation::carriedPlayhead (double previousStart, double previousPosition, const GrooveBuffer::Buffer& b) noexcept
{
    if (! usableRate (b.rate))
        return 0.0;
    const double absolute = previousStart + previousPosition;
    const double t0 = startTime (b);
    const double last = (double) b.lastPosition / b.rate;
    // A previous start of 10 s with the page at 2.5 s is 12.5 s absolute; a new start of 12 s
    // makes that 0.5 s. An empty snapshot starts one record after its last position, so it gives
    // 0.
    return t0 <= absolute && absolute <= last ? absolute - t0 : 0.0;
}

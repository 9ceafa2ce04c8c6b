#pragma once

#include "engine/groove/GrooveBuffer.h"

#include <juce_core/juce_core.h>

/** What the editor does to a groove history snapshot before the microscope shows it: the lacquer
    unevenness displaces the walls, the hotspot statistics are taken and both ends are narrowed to zero
    width over 10 ms. A snapshot carries a prepared flag that the processor clears whenever it refills it,
    so the same records are never displaced twice. Message thread. */
namespace GrooveSnapshotPreparation
{
    /** The records the snapshot holds: its fill, limited to the sizes of its three arrays. */
    std::size_t validRecords (const GrooveBuffer::Buffer& snapshot) noexcept;

    /** Prepares the snapshot unless its prepared flag is set; lacquerUnevennessPercent is the parameter's
        value (0 to 100). True when it ran. */
    bool prepare (GrooveBuffer::Buffer& snapshot, double lacquerUnevennessPercent);

    /** Seconds of the first valid record: (last position - n + 1) / rate; 0 for a rate that is not positive
        and finite. */
    double startTime (const GrooveBuffer::Buffer& snapshot) noexcept;

    /** Seconds the snapshot covers: n / rate; 0 without a usable rate. */
    double duration (const GrooveBuffer::Buffer& snapshot) noexcept;

    /** The microscope button's text for a snapshot: "Inspect last %.1f sec". */
    juce::String buttonText (const GrooveBuffer::Buffer& snapshot);

    /** The page's play-head after a new snapshot replaced one that started at previousStart, with the page
        at previousPosition (seconds from that start): the same absolute time from the new start when it lies
        within the new snapshot, else 0. */
    double carriedPlayhead (double previousStart, double previousPosition, const GrooveBuffer::Buffer& snapshot) noexcept;
}

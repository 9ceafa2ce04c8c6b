#pragma once

#include "dsp/AudioMemory.h"
#include "dsp/StereoBlock.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** Peak and mean square of one output frame range of a disc side, per channel. An empty slot holds -1 in
    all four. */
struct SideLevelSlot
{
    double peakLeft = -1.0;
    double peakRight = -1.0;
    double meanSquareLeft = -1.0;
    double meanSquareRight = -1.0;

    bool isEmpty() const noexcept { return peakLeft < 0.0 && peakRight < 0.0 && meanSquareLeft < 0.0 && meanSquareRight < 0.0; }
};

/** The output level of one disc side in slots of three seconds of side time.

    A slot is stored only when all of its frames arrived in order from its first frame; after a jump into
    the middle of a slot, recording resumes at the next slot boundary. The history has no lock: record runs
    on the audio thread; a history it records into is changed or copied only between blocks.

    The plug-in state carries the slots as the blob "levels_slots_v1": little-endian IEEE-754 floats, four
    per slot (peak left, peak right, mean square left, mean square right), no header.
*/
class SideLevelHistory
{
public:
    static constexpr double slotSeconds = 3.0;

    SideLevelHistory() = default;

    /** Base (host) rate; slot length = int(rate x 3) frames. */
    void setSampleRate (double baseRate) noexcept;

    /** Side begins at host sample `start`; slot count = floor(duration / 3). Existing slots are kept, new
        slots are empty, slots beyond the new count are dropped. Allocates. */
    void resize (std::int64_t start, double durationSeconds);

    /** Output block whose first frame lies at host position `hostPosition`. Audio thread. */
    void record (const StereoBlock& block, std::int64_t hostPosition) noexcept;

    /** One frame at a side-relative position. */
    void recordFrame (double left, double right, std::int64_t sidePosition) noexcept;

    /** Empty, with other's start, slot length and count: made to take other's slots (copySlotsFrom).
        Allocates. */
    void resizeLike (const SideLevelHistory& other);

    /** Takes other's slots (as many as both hold; the rest empty) into this history's own, which keeps its
        start and count; the slot being accumulated goes on where both start alike. No allocation: the
        audio thread's part of copying a history (a save) or moving it to a new span. */
    void copySlotsFrom (const SideLevelHistory& other) noexcept;

    /** Every slot empty and the accumulators reset; slot length and start kept. */
    void clear() noexcept;

    /** Accumulators reset; slots kept. */
    void resetAccumulators() noexcept;

    /** Peak over all slots (0 when none) and RMS over the valid slots ((0, 0) when none). */
    void getPeakAndRms (double& peakLeft, double& peakRight, double& rmsLeft, double& rmsRight) const noexcept;

    juce::MemoryBlock saveFloats() const;
    void loadFloats (const juce::MemoryBlock& blob) noexcept;

    int getSlotCount() const noexcept { return (int) slots.size(); }
    int getSlotLength() const noexcept { return slotLength; }
    std::int64_t getStart() const noexcept { return start; }
    const SideLevelSlot& getSlot (int index) const noexcept { return slots[(size_t) index]; }

private:
    void restartAccumulation() noexcept;

    std::int64_t lastPosition = -1;
    double sumSquares[2] { 0.0, 0.0 };
    std::int32_t count = 0;
    std::int32_t slotLength = 0;
    double peak[2] { 0.0, 0.0 };
    AudioVector<SideLevelSlot> slots;
    std::int64_t start = 0;
};

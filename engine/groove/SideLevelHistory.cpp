/*
 * Collects peaks and mean squares of a disc side's output in equal slots, summarises them and
 * converts them to and from bytes. Until there is both a slot length and a slot count, recordFrame
 * stores nothing. record turns host positions into side positions for recordFrame, whose
 * accumulators reach the slots only when a whole slot has arrived without a gap.
 */
#include "engine/groove/SideLevelHistory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void SideLevelHistory::setSampleRate (double baseRate) noexcept
{
    const auto frames = baseRate * slotSeconds;
    // 44100 Hz gives 132300 frames. A rate that is NaN, not positive or too large for 32 bits
    // gives 0, which makes recordFrame return at once instead of dividing by zero.
    slotLength = frames > 0.0 && frames < 2147483647.0 ? (std::int32_t) frames : 0;
    resetAccumulators();
}

void SideLevelHistory::resize (std::int64_t startSample, double durationSeconds)
{
    start = startSample;
    // Time after the last whole slot has no place: 10 s gives 3 slots, and frames from 9 s on are
    // not stored.
    const auto wanted = durationSeconds > 0.0 && std::isfinite (durationSeconds)
                          ? (size_t) std::floor (durationSeconds / slotSeconds)
                          : (size_t) 0;
    slots.resize (wanted);
}

void SideLevelHistory::resizeLike (const SideLevelHistory& other)
{
    start = other.start;
    slotLength = other.slotLength;
    slots.resize (other.slots.size());
    clear();
}

void SideLevelHistory::copySlotsFrom (const SideLevelHistory& other) noexcept
{
    const auto n = std::min (slots.size(), other.slots.size());
    std::copy_n (other.slots.begin(), n, slots.begin());
    std::fill (slots.begin() + (std::ptrdiff_t) n, slots.end(), SideLevelSlot {});
    // Positions count from start and slots from slotLength, so a half-filled slot covers the same
    // frames only if both agree. lastPosition has to come along, or the next frame would look like
    // a jump.
    if (start == other.start && slotLength == other.slotLength)
    {
        // The slot being accumulated goes on where the side did not move.
        lastPosition = other.lastPosition;
        sumSquares[0] = other.sumSquares[0];
        sumSquares[1] = other.sumSquares[1];
        peak[0] = other.peak[0];
        peak[1] = other.peak[1];
        count = other.count;
    }
    else
    {
        resetAccumulators();
    }
}

void SideLevelHistory::restartAccumulation() noexcept
{
    sumSquares[0] = sumSquares[1] = 0.0;
    peak[0] = peak[1] = 0.0;
    count = 0;
}

void SideLevelHistory::resetAccumulators() noexcept
{
    restartAccumulation();
    lastPosition = -1;
}

void SideLevelHistory::clear() noexcept
{
    std::fill (slots.begin(), slots.end(), SideLevelSlot {});
    resetAccumulators();
}

void SideLevelHistory::record (const StereoBlock& block, std::int64_t hostPosition) noexcept
{
    for (int j = 0; j < block.count; ++j)
    {
        const auto d = hostPosition + j - start;

        if (d >= 0)
            recordFrame (block.frames[j].left, block.frames[j].right, d);
    }
}

void SideLevelHistory::recordFrame (double left, double right, std::int64_t d) noexcept
{
    if (slotLength <= 0)
        return;

    // floor division, so a negative position lands in a negative slot that never stores
    auto k = d / slotLength;

    if (d < 0 && k * slotLength != d)
        --k;

    // After a gap, lastPosition is set to just before the slot's first frame, so only that frame
    // passes the next test. With 132300 frames per slot, a jump to 200000 gives k = 1 and 132299;
    // the frames that follow are turned away until 264600 opens slot 2.
    if (d != lastPosition + 1)
    {
        restartAccumulation();
        lastPosition = k * slotLength - 1;
    }

    if (d != lastPosition + 1)
        return; // inside a slot that did not start with this frame

    sumSquares[0] += left * left;
    sumSquares[1] += right * right;
    peak[0] = std::max (peak[0], std::abs (left));
    peak[1] = std::max (peak[1], std::abs (right));
    ++count;
    lastPosition = d;

    if (count >= slotLength)
    {
        // Frames past the last slot still run through the accumulators; only the store is skipped.
        if (k >= 0 && k < (std::int64_t) slots.size())
            slots[(size_t) k] = { peak[0], peak[1], sumSquares[0] / slotLength, sumSquares[1] / slotLength };

        restartAccumulation();
    }
}

void SideLevelHistory::getPeakAndRms (double& peakLeft, double& peakRight, double& rmsLeft, double& rmsRight) const noexcept
{
    peakLeft = peakRight = 0.0;
    double sumLeft = 0.0, sumRight = 0.0;
    int valid = 0;

    for (const auto& slot : slots)
    {
        peakLeft = std::max (peakLeft, slot.peakLeft);
        peakRight = std::max (peakRight, slot.peakRight);

        // An empty slot's -1 must not enter the sums; the peaks need no such test because they
        // start from 0.
        if (slot.meanSquareLeft >= 0.0 && slot.meanSquareRight >= 0.0)
        {
            sumLeft += slot.meanSquareLeft;
            sumRight += slot.meanSquareRight;
            ++valid;
        }
    }

    // Slots have equal lengths, so averaging their mean squares gives the overall one: 0.04 and
    // 0.16 give 0.1, an RMS of about 0.316.
    rmsLeft = valid > 0 ? std::sqrt (sumLeft / valid) : 0.0;
    rmsRight = valid > 0 ? std::sqrt (sumRight / valid) : 0.0;
}

namespace
{
    void writeFloatLE (char* destination, float value) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));

        for (int b = 0; b < 4; ++b)
            destination[b] = (char) ((bits >> (8 * b)) & 0xff);
    }

    float readFloatLE (const unsigned char* source) noexcept
    {
        std::uint32_t bits = 0;

        for (int b = 0; b < 4; ++b)
            bits |= (std::uint32_t) source[b] << (8 * b);

        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }
}

juce::MemoryBlock SideLevelHistory::saveFloats() const
{
    juce::MemoryBlock blob (slots.size() * 16, false);
    auto* out = static_cast<char*> (blob.getData());

    for (const auto& slot : slots)
    {
        writeFloatLE (out + 0, (float) slot.peakLeft);
        writeFloatLE (out + 4, (float) slot.peakRight);
        writeFloatLE (out + 8, (float) slot.meanSquareLeft);
        writeFloatLE (out + 12, (float) slot.meanSquareRight);
        out += 16;
    }

    return blob;
}

void SideLevelHistory::loadFloats (const juce::MemoryBlock& blob) noexcept
{
    // Slots the blob does not reach stay empty, and groups beyond the current count are dropped,
    // so the count has to be set before loading.
    clear();

    const auto* in = static_cast<const unsigned char*> (blob.getData());
    const auto groups = blob.getSize() / 16; // a trailing partial group is ignored

    for (size_t g = 0; g < groups && g < slots.size(); ++g)
    {
        const auto* p = in + g * 16;
        const auto value = [p] (int i)
        {
            const auto v = (double) readFloatLE (p + 4 * i);
            return std::isfinite (v) ? v : -1.0; // a corrupt value must not poison the side's statistics
        };

        slots[g] = { value (0), value (1), value (2), value (3) };
    }
}

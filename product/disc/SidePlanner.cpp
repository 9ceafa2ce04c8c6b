/*
 * Keeps one side's timeline, settings, marker slots and groove model, and answers slot queries
 * from them. setTimeline is the central step: setSampleRate and an rpm change in setSettings both
 * go through it, so that the samples per revolution, samples per slot and slot count stay in step.
 * Those changes raise `changed`, and the model computed in response comes back through setModel.
 * Readers take modelLock for the model and storeLock for the marker bits, so neither kind of read
 * waits for the other.
 */
#include "product/disc/SidePlanner.h"

#include <algorithm>
#include <cmath>

double softLandFactor (double outwardMax, double inwardMin, double land, double amount) noexcept
{
    constexpr double knee = 4e-6;
    const auto x = std::min (outwardMax, -inwardMin);
    const auto lower = 0.9 * knee;
    const auto upper = knee / 0.9;

    // A negative x, where one side has no excursion, also falls below the knee and keeps the full
    // land.
    if (amount == 0.0 || x < lower)
        return land;

    if (x > upper)
        return land * (1.0 - amount);

    // g runs from 0 to 1 across the knee, so the curve meets both branches above without a step.
    // Halfway, g = 0.5 gives a weight of 0.5: land 2e-5 with amount 0.6 becomes 2e-5 x 0.7 =
    // 1.4e-5.
    const auto g = (x - lower) / (upper - lower);
    return land * (1.0 - amount * (3.0 - 2.0 * g) * g * g);
}

// Compares exactly, field by field. A field added to Settings has to be added here too, or
// setSettings would ignore a change to it alone.
bool SidePlanner::Settings::operator== (const Settings& o) const noexcept
{
    return outerRadius == o.outerRadius && innerRadius == o.innerRadius && rpm == o.rpm
        && initialGrooveWidth == o.initialGrooveWidth && minimalGrooveWidth == o.minimalGrooveWidth
        && land == o.land && markerPitch == o.markerPitch && markerLength == o.markerLength
        && fixedPitch == o.fixedPitch && dynamicLandAmount == o.dynamicLandAmount
        && lookaheadRevolutions == o.lookaheadRevolutions;
}

SidePlanner::SidePlanner()
{
    samplesPerRevolution = 60.0 / settings.rpm * sampleRate;
}

void SidePlanner::setTimeline (std::int64_t begin, std::int64_t end, double rpm, double lookaheadRevolutions, double rate)
{
    // Written as negated comparisons so that NaN is rejected along with zero and negative values.
    if (! (rate > 0.0) || ! (rpm > 0.0))
        return; // a timeline needs a speed and a rate; keep the last good one

    sampleRate = rate;
    settings.rpm = rpm;
    settings.lookaheadRevolutions = lookaheadRevolutions;
    beginSample = begin;
    // An end before the beginning gives an empty timeline with no slots, not a negative count.
    endSample = std::max (begin, end);
    samplesPerRevolution = rate * 60.0 / rpm;
    samplesPerSlot = rate / slotsPerSecond;

    // A partly covered last slot counts as a whole one: 44101 samples at 44100 Hz make 195.004,
    // hence 196 slots.
    const auto count = (std::int32_t) std::ceil ((double) (endSample - beginSample) / rate * slotsPerSecond);

    // Marker bits belong to slot indices, so they survive a change that leaves the count alone;
    // added slots start unmarked. The resize may move the storage, hence the lock against
    // isMarkerSlot.
    if (count != slotCount)
    {
        const juce::SpinLock::ScopedLockType lock (storeLock);
        slotCount = count;
        markerBits.resize ((size_t) count, 0); // slots beyond the new end are dropped
    }

    changed.store (1);
}

void SidePlanner::setSampleRate (double rate)
{
    if (! (rate > 0.0) || rate == sampleRate)
        return;

    const auto rescale = [this, rate] (std::int64_t sample)
    {
        return (std::int64_t) std::floor ((double) sample / sampleRate * rate);
    };

    // Both ends are rescaled as arguments, while sampleRate still holds the old rate; setTimeline
    // then overwrites it.
    setTimeline (rescale (beginSample), rescale (endSample), settings.rpm, settings.lookaheadRevolutions, rate);
}

void SidePlanner::setSettings (const Settings& newSettings)
{
    if (newSettings.rpm != settings.rpm)
        setTimeline (beginSample, endSample, newSettings.rpm, newSettings.lookaheadRevolutions, sampleRate);

    // If only rpm and the lookahead differed, setTimeline has by now stored both and raised the
    // flag, so nothing is left to do.
    if (newSettings == settings)
        return;

    settings = newSettings;
    changed.store (1);
}

void SidePlanner::setActive (bool shouldBeActive) noexcept
{
    if (shouldBeActive != active)
    {
        active = shouldBeActive;
        changed.store (1);
    }
}

void SidePlanner::setMarkerSlot (std::int32_t slot, bool isMarker) noexcept
{
    const juce::SpinLock::ScopedLockType lock (storeLock);

    if (slot >= 0 && slot < (std::int32_t) markerBits.size())
        markerBits[(size_t) slot] = isMarker ? 1 : 0;
}

bool SidePlanner::isMarkerSlot (std::int32_t slot) const noexcept
{
    const juce::SpinLock::ScopedLockType lock (storeLock);
    return slot >= 0 && slot < slotCount && slot < (std::int32_t) markerBits.size() && markerBits[(size_t) slot] != 0;
}

// The swap exchanges buffers without copying slots, so the lock is brief and a reader sees either
// the whole old model or the whole new one. An empty vector brings back the synthesised spiral.
void SidePlanner::setModel (std::vector<CoarseSlot> newModel)
{
    {
        const juce::SpinLock::ScopedLockType lock (modelLock);
        std::swap (model, newModel);
    }
    // the old model is freed here, outside the lock
}

// Spreads the way from outer to inner radius over 1000 revolutions. With the default settings a
// revolution has 351 slots, so slot 351 lies at 0.146 - 0.086 / 1000 = 0.145914. Callers already
// hold modelLock, which is not re-entrant, so it must not be taken here.
CoarseSlot SidePlanner::synthesisedSlot (std::int32_t slot) const noexcept
{
    const auto slotsPerRevolution = std::floor (60.0 / settings.rpm * slotsPerSecond + 0.5);
    CoarseSlot s;
    s.radius = settings.outerRadius - ((double) slot / slotsPerRevolution) / 1000.0 * (settings.outerRadius - settings.innerRadius);
    s.minusHalfWidth = -settings.initialGrooveWidth * 0.5;
    return s;
}

void SidePlanner::readSlots (std::int32_t firstSlot, std::vector<CoarseSlot>& slots) const noexcept
{
    const juce::SpinLock::ScopedLockType lock (modelLock);
    const auto slotsPerRevolution = std::floor (60.0 / settings.rpm * slotsPerSecond + 0.5);
    const auto modelSize = (std::int64_t) model.size();

    for (size_t i = 0; i < slots.size(); ++i)
    {
        const auto slot = (std::int64_t) firstSlot + (std::int64_t) i;
        auto& out = slots[i];

        // Tested first, because the branches below may call model.back(), which needs at least one
        // slot.
        if (modelSize == 0)
        {
            out = synthesisedSlot ((std::int32_t) slot);
        }
        else if (slot < 0)
        {
            // Before the model, the groove continues outward by one groove width plus land per
            // revolution: with the defaults, slot -351 lies 8e-5 outside the outer radius.
            // Assigning {} first clears what the caller's buffer held from an earlier read.
            out = {};
            out.radius = settings.outerRadius
                       + ((double) -slot / slotsPerRevolution) * (settings.initialGrooveWidth + settings.land);
            out.minusHalfWidth = -settings.initialGrooveWidth * 0.5;
        }
        else if (slot >= modelSize)
        {
            // Past the end, the last radius and width are held, so the groove becomes a closed
            // circle.
            out = {};
            out.radius = model.back().radius;
            out.minusHalfWidth = model.back().minusHalfWidth;
        }
        else
        {
            out = model[(size_t) slot];
        }
    }
}

// Follows the same rules as readSlots for a single slot; a change to the extrapolation must be
// made in both.
CoarseSlot SidePlanner::readSlot (std::int32_t slot) const noexcept
{
    const juce::SpinLock::ScopedLockType lock (modelLock);
    const auto modelSize = (std::int32_t) model.size();

    if (modelSize > 0 && slot >= 0 && slot < modelSize)
        return model[(size_t) slot];

    if (modelSize == 0)
        return synthesisedSlot (slot);

    const auto slotsPerRevolution = std::floor (60.0 / settings.rpm * slotsPerSecond + 0.5);
    CoarseSlot out;
    out.radius = slot < 0 ? settings.outerRadius + ((double) -slot / slotsPerRevolution) * (settings.initialGrooveWidth + settings.land)
                          : model.back().radius;
    out.minusHalfWidth = slot < 0 ? -settings.initialGrooveWidth * 0.5 : model.back().minusHalfWidth;
    return out;
}

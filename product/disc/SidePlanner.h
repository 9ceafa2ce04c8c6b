#pragma once

#include "product/disc/CoarseSlot.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <vector>

/** Land between neighbouring grooves, narrowed where the excursions leave room: with the knee
    k = 4e-6 m and x = min (outwardMax, -inwardMin), the full land below 0.9 k, land x (1 - amount) above
    k / 0.9 and a smoothstep between. Metres; amount 0 to 1. */
double softLandFactor (double outwardMax, double inwardMin, double land, double amount) noexcept;

/** The coarse placement planner of one disc side: the side's timeline in samples of the engine's
    (oversampled) rate, its geometry settings, the marker slots, and the coarse groove model at 195 slots
    per second that the groove simulator reads.

    Until the product's refresh thread has computed a model, readSlots synthesises a plain spiral from the
    outer radius inward. Timeline and settings setters run under the product's model lock; readSlots and
    isMarkerSlot may run on the audio thread (they take the planner's short locks and allocate nothing).
*/
class SidePlanner
{
public:
    static constexpr double slotsPerSecond = 195.0;

    SidePlanner();

    /** Side from begin to end (samples at sampleRate); slot count = ceil ((end - begin) / rate x 195). */
    void setTimeline (std::int64_t begin, std::int64_t end, double rpm, double lookaheadRevolutions, double sampleRate);

    /** Rescales begin and end to the new rate and re-applies the timeline. */
    void setSampleRate (double rate);

    struct Settings
    {
        double outerRadius = 0.146;
        double innerRadius = 0.06;
        double rpm = 33.333333333333336;
        double initialGrooveWidth = 6e-5;
        double minimalGrooveWidth = 3e-5;
        double land = 2e-5;
        double markerPitch = 1e-3;
        double markerLength = 0.0;
        double fixedPitch = 0.0;
        double dynamicLandAmount = 0.0;
        double lookaheadRevolutions = 0.5;

        bool operator== (const Settings& o) const noexcept;
    };

    /** Stores new settings; unchanged settings do nothing; a changed rpm re-applies the timeline. */
    void setSettings (const Settings& newSettings);
    const Settings& getSettings() const noexcept { return settings; }

    void setActive (bool shouldBeActive) noexcept;
    bool isActive() const noexcept { return active; }

    std::int64_t getBeginSample() const noexcept { return beginSample; }
    std::int64_t getEndSample() const noexcept { return endSample; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getSamplesPerRevolution() const noexcept { return samplesPerRevolution; }
    double getSamplesPerSlot() const noexcept { return samplesPerSlot; }
    std::int32_t getSlotCount() const noexcept { return slotCount; }

    /** Fills `slots` (its size gives the count) with the model's slots from firstSlot on; slots outside
        the model are extrapolated, and without a model every slot is synthesised. No allocation. */
    void readSlots (std::int32_t firstSlot, std::vector<CoarseSlot>& slots) const noexcept;
    CoarseSlot readSlot (std::int32_t slot) const noexcept;

    /** Marks slot as a marker slot (or clears it). Under the store lock. */
    void setMarkerSlot (std::int32_t slot, bool isMarker) noexcept;
    bool isMarkerSlot (std::int32_t slot) const noexcept;

    /** Hands over a computed model (refresh thread). */
    void setModel (std::vector<CoarseSlot> model);

    /** Set to 1 by every change; the refresh thread clears it when it recomputes. */
    std::atomic<std::uint8_t> changed { 1 };

private:
    CoarseSlot synthesisedSlot (std::int32_t slot) const noexcept;

    Settings settings;
    double sampleRate = 44100.0;
    double samplesPerRevolution = 0.0;
    double samplesPerSlot = 44100.0 / slotsPerSecond;
    std::int64_t beginSample = 0;
    std::int64_t endSample = 0;
    std::int32_t slotCount = 0;
    bool active = false;

    mutable juce::SpinLock storeLock;
    std::vector<std::uint8_t> markerBits;

    mutable juce::SpinLock modelLock;
    std::vector<CoarseSlot> model;

    JUCE_DECLARE_NON_COPYABLE (SidePlanner)
};

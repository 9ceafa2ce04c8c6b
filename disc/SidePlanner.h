#pragma once

#include "dsp/AudioMemory.h"
#include "disc/CoarseSlot.h"
#include "disc/CoarsePlacementModel.h"
#include "disc/LevelSlotStore.h"
#include "disc/MarkerSet.h"
#include "disc/PlannerSettings.h"

#include "dsp/StereoBiquad.h"
#include "dsp/StereoFrame.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

/** Land between neighbouring grooves, narrowed where the excursions leave room: with the knee
    k = 4e-6 m and x = min (outwardMax, -inwardMin), the full land below 0.9 k, land x (1 - amount) above
    k / 0.9 and a smoothstep between. Metres; amount -1 to 1 (negative widens). */
double softLandFactor (double outwardMax, double inwardMin, double land, double amount) noexcept;

/** The coarse placement planner of one disc side: the side's timeline in samples of the engine's
    (oversampled) rate, its geometry settings, the measured levels of the side (one LevelSlot per 1/195 s)
    and the coarse groove model at 195 slots per second that the groove simulator reads.

    Threads:
    - audio thread: feed, warmFeedFilter, resetFeed, readSlots, readSlot, tryIsMarkerSlot, clearFedMarks.
      They allocate nothing and never wait: a finished slot goes into the store only when the store lock is
      free at once (otherwise it waits in a small queue for the next slot), a clear of the fed bits likewise
      (otherwise it waits for the next slot or model pass), and the marker bits' own lock is only tried
      (while another thread holds it, the caller asks again later).
    - message thread, under the product's model lock: the timeline and settings setters, the store
      maintenance (clearLevels, clearFedMarks, loadFloats, saveFloats).
    - the engine may clear the live store itself, holding getStoreLock().

    Until a model has been computed, readSlots synthesises a plain spiral from the outer radius inward.
*/
class SidePlanner : public AudioMemory::Object // the audio thread feeds it
{
public:
    static constexpr double slotsPerSecond = 195.0;

    /** Two hours of side time: far beyond any disc side; longer spans keep only this many slots. */
    static constexpr std::int32_t maxSlotCount = 195 * 7200;

    SidePlanner();

    /** The slot of side time t (seconds): floor (t x 195). */
    static std::int32_t slotIndexAtTime (double seconds) noexcept { return (std::int32_t) std::floor (seconds * slotsPerSecond); }

    /** Slots per revolution at rpm: floor (60 / rpm x 195 + 0.5) (351 at 33 1/3, 260 at 45, 150 at 78). */
    static std::int32_t slotsPerRevolution (double rpm) noexcept;

    /** Side from begin to end (samples at sampleRate); slot count = ceil ((end - begin) / rate x 195).
        Measured slots keep their side time: those before a new end stay, and with a new begin they move
        with it (LevelSlotStore::moveBegin), those still inside the side staying. A new rate redesigns the
        feed filter. Allocates when the slot count or the begin changes. Returns the previous lookahead. */
    double setTimeline (std::int64_t begin, std::int64_t end, double rpm, double lookaheadRevolutions, double sampleRate);

    /** Rescales begin and end to the new rate (floor); the side keeps its slot count, its measured levels and
        the finished slots still waiting for the store. Allocates nothing (an engine swap does it between
        blocks). The slot being measured goes; with holdFeed the feed goes on at the rate before instead (the
        engine before measures on, in positions of its rate), until releaseFeed. */
    void setSampleRate (double rate, bool holdFeed = false) noexcept;
    /** The feed held by setSampleRate takes the planner's rate: with keepSlotUnderWay the slot being measured
        goes on where it stood, and the next sample fed may come a little later than that (resumeGapLimit of
        the slot), the engine that feeds on having another latency. Audio thread, between blocks. */
    void releaseFeed (bool keepSlotUnderWay) noexcept;
    /** True while the feed goes on at another rate than the planner's (setSampleRate with holdFeed). */
    bool isFeedHeld() const noexcept { return feedHeld; }
    /** While the feed is held: the filter it goes on with at the planner's rate (releaseFeed) takes a sample
        of the engine that feeds on, so that it has settled by then. Audio thread. */
    void warmNextFeedFilter (double left, double right) noexcept;
    /** The largest gap, as a share of a slot, that the first sample fed after a kept slot may leave. */
    static constexpr double resumeGapLimit = 0.25;

    /** Makes this planner, which no other thread sees yet, the same as `other`: timeline, settings, clamps,
        markers, measured levels and the model its readers use. The caller holds other's store lock (and the
        product's model lock), and keeps holding it until the copy took other's place and takeFeedFrom ran:
        the slots other finishes meanwhile wait in its queue, so none is lost. Allocates. */
    void copyFrom (const SidePlanner& other);

    /** Continues other's feed (filter state, the slot being accumulated, finished slots waiting for the
        store) where the timeline allows it: same begin, rate and slot length; otherwise only the filter
        state, where it runs at the same rate. A feed other holds for the engine before is held here too, at
        that engine's rate, until releaseFeed. A clear of the fed bits that other still owes comes along
        either way. Returns whether the filter state went on (else this planner's filter starts anew).
        Between blocks, as this planner takes other's place. No allocation. */
    bool takeFeedFrom (SidePlanner& other) noexcept;

    /** Takes other's settings (those still waiting for the next block too), clamps and processor switch as
        they are now, keeping this planner's own timeline: what reached other after this planner was copied
        from it. Between blocks on the thread that delivers them, as this planner takes other's place; no
        allocation. */
    void takeSettingsFrom (const SidePlanner& other) noexcept;

    /** Begin and end sample of the side. */
    std::pair<std::int64_t, std::int64_t> getTimeline() const noexcept { return { beginSample, endSample }; }

    using Settings = PlannerSettings;

    /** Stores new settings; a changed rpm re-applies the timeline first; unchanged settings do nothing.
        Allocates nothing (the audio thread's parameter intake calls it): marker slots that a new marker
        length or speed moves are marked again by the next refresh, or by applyStaleMarkers. */
    void setSettings (const Settings& newSettings);

    /** Marks the marker slots again if a settings change left them stale. Allocates; under the product's
        model lock. */
    void applyStaleMarkers();

    /** Settings that met a thread reading them (setSettings) are taken now if it is done. Audio thread, at
        a block's start; allocates nothing. */
    void takePendingSettings();

    /** The settings (and whether any were set), for threads other than the one that sets them: taken under
        a lock of their own, which the setter only tries. */
    Settings getSettingsCopy (bool* isConfigured = nullptr) const;
    const Settings& getSettings() const noexcept { return settings; }

    /** False until the first setSettings: until then the model holds only its header. */
    bool isConfigured() const noexcept { return configured; }

    /** The processor switch (audio thread's intake; any thread reads it). */
    void setActive (bool shouldBeActive) noexcept;
    bool isActive() const noexcept { return active.load(); }

    std::int64_t getBeginSample() const noexcept { return beginSample; }
    std::int64_t getEndSample() const noexcept { return endSample; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getSamplesPerRevolution() const noexcept { return samplesPerRevolution; }
    double getSamplesPerSlot() const noexcept { return samplesPerSlot; }
    std::int32_t getSlotCount() const noexcept { return slotCount; }

    //==============================================================================
    /** One sample pair of the signal being cut, at an absolute sample position of the side timeline.
        lateral = (L + R) / 2 and vertical = (L - R) / 2 pass the feed filter (RIAA recording curve with a
        3 Hz integrator, 0 dB at 1 kHz, so the result follows groove displacement). Positions before the
        side or at/after its end are dropped; a slot is recorded only when all its samples arrived in
        order. Non-finite input restarts the filter and abandons the slot. Audio thread. */
    void feed (double left, double right, std::int64_t samplePosition) noexcept;

    /** Runs a pair through the feed filter only, so its state settles before feeding starts. Audio thread. */
    void warmFeedFilter (double left, double right) noexcept;

    /** Clears the feed filter's states and restarts the slot accumulator. Audio thread. */
    void resetFeed() noexcept;

    //==============================================================================
    /** The lock that guards the live level store and its marker bits. Never held together with the
        model buffer lock. */
    juce::SpinLock& getStoreLock() const noexcept { return storeLock; }

    /** The live level store; hold getStoreLock() while touching it. */
    LevelSlotStore& getLevelStore() noexcept { return live; }
    const LevelSlotStore& getLevelStore() const noexcept { return live; }

    /** LevelSlotStore::clear of the live store under the store lock. */
    void clearLevels() noexcept;

    /** Starts a new measuring pass: clears the fed bits under the store lock, or, when the lock is taken (a
        copy of the store may hold it for a while), before the next finished slot or model pass touches the
        store. Any thread; never waits (a preprocessor change delivered on the audio thread calls it). */
    void clearFedMarks() noexcept;

    /** A level blob given a piece at a time: its size, and what gives its next bytes (LevelSlotStore::loadFloats). */
    struct LevelBlob
    {
        std::size_t bytes = 0;
        std::function<void (void* destination, std::size_t size)> read;

        /** The blob held in `block`, which must outlive it. */
        static LevelBlob of (const juce::MemoryBlock& block);
    };

    /** Loads a saved level blob into the live store under the store lock. */
    LevelSlotStore::LoadResult loadFloats (const juce::MemoryBlock& blob);
    LevelSlotStore::LoadResult loadFloats (const LevelBlob& blob);

    /** The live store as a level blob, under the store lock. */
    juce::MemoryBlock saveFloats() const;

    /** The same blob given to `take` a piece at a time (every piece a whole number of slots, a multiple of three
        bytes), each piece read under the store lock, which is held for that piece only: a save writes the blob
        into its chunk with no copy of the store beside it. The slot count must not change meanwhile (the
        product's model lock keeps it). */
    void saveFloats (const std::function<void (const void* data, std::size_t size)>& take) const;

    /** Set when the model needs computing again (store changes and the setters). */
    bool needsRefresh() const noexcept { return changed.load() != 0 || live.dirty.load(); }

    //==============================================================================
    /** The side's track markers: every slot from floor (t x 195) to floor ((t + marker length) x 195) of
        each marker time t is a marker slot. Unchanged markers do nothing unless forced. */
    void setMarkers (const MarkerSet& markerSet, bool force);
    const MarkerSet& getMarkers() const noexcept { return markers; }

    /** Marks slot as a marker slot (or clears it). */
    void setMarkerSlot (std::int32_t slot, bool isMarker) noexcept;

    /** True when 0 <= slot < slot count and the slot lies in a track marker. */
    bool isMarkerSlot (std::int32_t slot) const noexcept;

    /** isMarkerSlot for the audio thread: false, isMarker untouched, while another thread is replacing or
        copying the marker bits. */
    bool tryIsMarkerSlot (std::int32_t slot, bool& isMarker) const noexcept;

    /** Excursion limits the placement assumes while the lathe's processors are active (m, m/s). Each
        marks the planner changed only when something changed. Audio or message thread. */
    void setLateralClamp (double metres, bool on) noexcept;
    void setVerticalClamp (double metres, bool on) noexcept;
    void setVelocityClamp (double metresPerSecond, bool on) noexcept;
    void setProcessorActive (bool on) noexcept;
    PlannerClamps getClamps() const noexcept;

    /** While set, refresh does nothing (offline rendering). */
    std::atomic<bool> offline { false };

    //==============================================================================
    /** Recomputes the model when something changed since the last pass, into a buffer no reader holds,
        and publishes it. Refresh thread (under the product's model lock). */
    void refresh();

    /** Makes the published model the one this planner's readers (readSlots) use and returns it; nullptr
        before the first model. The caller may keep the reference as long as it likes: a buffer still
        referenced is never written again. */
    CoarsePlacementModel::Ptr acquireModel();

    /** The model of the current levels and settings, computed now into the caller's model. Message thread. */
    void computeModelNow (CoarsePlacementModel& model) const;

    /** The model computation on a given store with this planner's settings. */
    void computeModel (CoarsePlacementModel& model, const LevelSlotStore& store) const;

    /** Publishes a given slot list as the model and makes it the one readers use (tools and tests). */
    void setModel (const std::vector<CoarseSlot>& model);

    /** Fills `slots` (its size gives the count) with the acquired model's slots from firstSlot on; slots
        outside the model are extrapolated; before any model was acquired every slot is synthesised as a
        plain spiral. No allocation. Audio thread. */
    void readSlots (std::int32_t firstSlot, CoarseSlot* slots, std::size_t count) const noexcept;
    template <typename Allocator>
    void readSlots (std::int32_t firstSlot, std::vector<CoarseSlot, Allocator>& slots) const noexcept
    {
        readSlots (firstSlot, slots.data(), slots.size());
    }
    CoarseSlot readSlot (std::int32_t slot) const noexcept;

    /** Set to 1 by every setter; the refresh clears it when it recomputes. */
    std::atomic<std::uint8_t> changed { 1 };

private:
    CoarseSlot synthesisedSlot (std::int32_t slot) const noexcept;
    int chooseWriteBuffer();
    template <typename Value>
    void storeIfChanged (std::atomic<Value>& target, Value value) noexcept;
    void restartAccumulator() noexcept;
    void accumulate (StereoFrame frame, std::int64_t position) noexcept;
    /** The first sample after a kept slot: a short gap before it is taken as missing samples of the slot (or
        of the next one), not as a slot entered in the middle. True when it goes on in a slot measured before
        it (its rise from the sample before is not taken). */
    bool resumeSlotAt (std::int64_t rel) noexcept;
    void finishSlot (std::int32_t index) noexcept;
    void storeFinishedSlot (std::int32_t index, const LevelSlot& slot) noexcept;
    void eraseSlotsFrom (std::int32_t n) noexcept;
    void resizeMarkerBits (std::int32_t n);
    double applyTimeline (std::int64_t begin, std::int64_t end, double rpm, double lookaheadRevolutions, double sampleRate);
    void applySettings (const Settings& requested);

    // The settings, the speed's revolution length and `configured` change under settingsLock, which the setter
    // on the audio thread only tries (settings that meet it wait in pendingSettings for the next block); the
    // thread that sets them reads them without it, every other reader takes it (getSettingsCopy).
    Settings settings;
    bool configured = false;
    mutable juce::SpinLock settingsLock;
    Settings pendingSettings;
    std::atomic<bool> settingsPending { false };
    double sampleRate = 44100.0;
    double samplesPerRevolution = 0.0;
    double samplesPerSlot = 44100.0 / slotsPerSecond;
    std::int64_t beginSample = 0;
    std::int64_t endSample = 0;
    std::int32_t slotCount = 0;
    std::atomic<bool> active { false };

    // feed state (audio thread)
    // The feed's clock: the timeline's, but the rate before while an engine that handed the disc over measures
    // on (setSampleRate with holdFeed, until releaseFeed).
    double feedRate = 44100.0, feedSamplesPerSlot = 44100.0 / slotsPerSecond;
    std::int64_t feedBegin = 0, feedEnd = 0;
    bool feedHeld = false;
    double heldForRate = 0.0; // the planner's rate when the feed was held: another one ends the hold
    /** The feed's clock takes the timeline's (its filter designed for the rate, the slot under way restarted
        when the slots' length changes). */
    void syncFeedClock() noexcept;
    StereoBiquad feedFilter;
    StereoBiquad nextFeedFilter; // at the planner's rate while the feed is held, warmed by the engine that feeds on
    std::int64_t slotStart = 0, slotEnd = 0; // relative to beginSample
    std::int32_t pendingCount = 0;
    std::int64_t accumulatorLength = 0;     // ceil (samplesPerSlot) + 1: the longest slot the accumulator takes
    StereoFrame pendingMin, pendingMax, pendingPrevious, pendingRise;
    bool resumingSlot = false; // the next sample fed may come a little after where the slot stood

    struct DeferredSlot
    {
        std::int32_t index = 0;
        LevelSlot slot;
        std::uint32_t generation = 0;
    };

    // Finished slots that met a busy store lock, written at the next slot that gets it: a copy being made and
    // handed over holds the lock until the swap, a model pass while it takes its snapshot. Room for far more
    // side time than either takes (made here, so the audio thread never allocates); beyond it the oldest go.
    static constexpr double deferredSeconds = 4.0;
    AudioVector<DeferredSlot> deferred = AudioVector<DeferredSlot> ((size_t) (deferredSeconds * slotsPerSecond));
    int deferredCount = 0;
    // a clear of the fed bits that met a busy store lock; done by the next holder, before anything else
    std::atomic<bool> fedClearPending { false };

    /** Store lock held: the clear of the fed bits that met a busy lock, if one did. */
    void takePendingFedClear() noexcept;

    mutable juce::SpinLock storeLock;
    LevelSlotStore live;

    // a copy of the store's marker bits for the audio thread, under a lock that is never held for long
    mutable juce::SpinLock markerLock;
    std::vector<std::uint8_t> markerBits;

    MarkerSet markers;
    std::atomic<bool> markersStale { false }; // the marker slots wait to be marked again (applyStaleMarkers)

    std::atomic<bool> processorActive { true };
    std::atomic<bool> lateralClampOn { false }, verticalClampOn { false }, velocityClampOn { false };
    std::atomic<double> lateralClamp { 0.0 }, verticalClamp { 0.0 }, velocityClamp { 0.0 };

    // three model buffers: the refresh writes one that is neither published, nor used by the readers,
    // nor referenced from outside; readers use readerIndex
    LevelSlotStore snapshot;
    std::array<CoarsePlacementModel::Ptr, 3> models;
    mutable juce::SpinLock bufferLock;
    int publishedIndex = -1;
    int readerIndex = -1;

    JUCE_DECLARE_NON_COPYABLE (SidePlanner)
};

#include "disc/SidePlanner.h"

#include "dsp/RiaaDesign.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

double softLandFactor (double outwardMax, double inwardMin, double land, double amount) noexcept
{
    constexpr double knee = 4e-6;
    const auto x = std::min (outwardMax, -inwardMin);
    const auto lower = 0.9 * knee;
    const auto upper = knee / 0.9;

    if (amount == 0.0 || x < lower)
        return land;

    if (x > upper)
        return land * (1.0 - amount);

    const auto g = (x - lower) / (upper - lower);
    return land * (1.0 - amount * (3.0 - 2.0 * g) * g * g);
}

SidePlanner::SidePlanner()
{
    for (auto& m : models)
        m = new CoarsePlacementModel();

    samplesPerRevolution = 60.0 / settings.rpm * sampleRate;
    designRiaaStereoBiquad (feedFilter, riaa::recording3Hz, sampleRate, 0.0);
    feedRate = sampleRate;
    syncFeedClock();
    restartAccumulator();
}

std::int32_t SidePlanner::slotsPerRevolution (double rpm) noexcept
{
    if (! (rpm > 0.0) || ! std::isfinite (rpm))
        return 1;

    return (std::int32_t) juce::jlimit (1.0, 1.0e6, std::floor (60.0 / rpm * slotsPerSecond + 0.5));
}

//==============================================================================
double SidePlanner::setTimeline (std::int64_t begin, std::int64_t end, double rpm, double lookaheadRevolutions, double rate)
{
    double previous = 0.0;
    {
        const juce::SpinLock::ScopedLockType lock (settingsLock);
        previous = applyTimeline (begin, end, rpm, lookaheadRevolutions, rate);
    }
    applyStaleMarkers();
    return previous;
}

double SidePlanner::applyTimeline (std::int64_t begin, std::int64_t end, double rpm, double lookaheadRevolutions, double rate)
{
    const auto previousLookahead = settings.lookaheadRevolutions;

    if (! (rate > 0.0) || ! (rpm > 0.0) || ! std::isfinite (rate) || ! std::isfinite (rpm))
        return previousLookahead; // a timeline needs a speed and a rate; keep the last good one

    end = std::max (begin, end);
    const auto countFor = [&]
    {
        // a corrupt span must not become a store of billions of slots
        const auto n = std::ceil ((double) (end - begin) / rate * slotsPerSecond);
        return (std::int32_t) std::min (n, (double) maxSlotCount);
    };

    if (begin == beginSample && rpm == settings.rpm && rate == sampleRate)
    {
        if (end != endSample)
        {
            const auto n = countFor();
            resizeMarkerBits (n);

            {
                const juce::SpinLock::ScopedLockType lock (storeLock);
                live.resize (n); // erases the stored slots from n on
                live.dirty.store (true);
                slotCount = n;
                endSample = end;
            }
            syncFeedClock();

            markersStale = ! markers.isEmpty();
            changed.store (1);
        }
    }
    else
    {
        const auto n = countFor();
        // Slot i holds the side time from begin + i / 195 s on: what was measured moves with the begin. Within
        // the two timelines' rounding to whole samples the begin stays where it was.
        auto moved = ((double) begin / rate - (double) beginSample / sampleRate) * slotsPerSecond;
        if (std::abs (moved - std::round (moved)) <= 2.0 * slotsPerSecond / std::min (rate, sampleRate))
            moved = std::round (moved);

        if (n != slotCount || moved != 0.0)
        {
            resizeMarkerBits (n);
            const juce::SpinLock::ScopedLockType lock (storeLock);
            if (moved == 0.0)
                live.resize (n);
            else
                live.moveBegin (moved, n);
            slotCount = n;
        }

        // Without the store lock, which guards the slots alone: a new speed comes from the audio thread's
        // intake, which must not wait for a copy of the store. What a new speed leaves as it was is not
        // written again (the side's span, read by other threads).
        if (begin != beginSample)
            beginSample = begin;
        if (end != endSample)
            endSample = end;
        if (rate != sampleRate)
        {
            sampleRate = rate;
            samplesPerSlot = rate / slotsPerSecond;
        }
        settings.rpm = rpm;
        samplesPerRevolution = 1.0 / (rpm / 60.0) * rate;
        live.dirty.store (true);
        syncFeedClock();

        markersStale = ! markers.isEmpty(); // a longer side may now hold more of the marked slots
        changed.store (1);
    }

    if (lookaheadRevolutions != settings.lookaheadRevolutions)
    {
        settings.lookaheadRevolutions = lookaheadRevolutions;
        changed.store (1);
    }

    return previousLookahead;
}

void SidePlanner::setSampleRate (double rate, bool holdFeed) noexcept
{
    if (! (rate > 0.0) || ! std::isfinite (rate))
        return;

    if (holdFeed)
    {
        // The engine before feeds on (at its rate, which may be this one): the filter the feed goes on with
        // afterwards starts anew, and is warmed apart by the engine that feeds then.
        designRiaaStereoBiquad (nextFeedFilter, riaa::recording3Hz, rate, 0.0);
        nextFeedFilter.reset();
        feedHeld = true;
        heldForRate = rate;
    }

    if (rate == sampleRate)
        return;

    // The side keeps its length in slots and what it measured: only the sample positions change scale.
    const auto rescale = [this, rate] (std::int64_t sample)
    {
        return (std::int64_t) std::floor ((double) sample / sampleRate * rate);
    };

    // No lock: the model computation, the other reader of these, is held off by the product's model lock.
    beginSample = rescale (beginSample);
    endSample = rescale (endSample);
    sampleRate = rate;
    samplesPerRevolution = 1.0 / (settings.rpm / 60.0) * rate;
    samplesPerSlot = rate / slotsPerSecond;
    live.dirty.store (true);
    if (! holdFeed)
    {
        syncFeedClock();
        restartAccumulator(); // finished slots keep their (rate-free) indexes
    }
    changed.store (1);
}

void SidePlanner::releaseFeed (bool keepSlotUnderWay) noexcept
{
    if (! feedHeld)
        return;

    // The slot under way, by its index, and how far it got, as a share of it.
    const auto slotIndex = std::llround ((double) slotStart / feedSamplesPerSlot);
    const auto doneShare = (double) pendingCount / feedSamplesPerSlot;
    const auto riseScale = feedRate / sampleRate;
    feedFilter = nextFeedFilter;
    feedRate = sampleRate;
    feedHeld = false;
    syncFeedClock();
    restartAccumulator();
    if (keepSlotUnderWay && doneShare > 0.0)
    {
        slotStart = (std::int64_t) std::ceil ((double) slotIndex * samplesPerSlot);
        slotEnd = (std::int64_t) std::ceil ((double) (slotIndex + 1) * samplesPerSlot);
        pendingCount = (std::int32_t) juce::jlimit<std::int64_t> (1, slotEnd - slotStart - 1, std::llround (doneShare * samplesPerSlot));
        // A rise is per sample: samples closer together rise less each.
        pendingRise = pendingRise * riseScale;
        resumingSlot = true;
    }
}

void SidePlanner::warmNextFeedFilter (double left, double right) noexcept
{
    const auto y = nextFeedFilter.processFrame ({ (left + right) * 0.5, (left - right) * 0.5 });

    if (! std::isfinite (y.left) || ! std::isfinite (y.right))
        nextFeedFilter.reset();
}

void SidePlanner::syncFeedClock() noexcept
{
    if (feedHeld && sampleRate == heldForRate)
    {
        // Held at the rate before: the span follows the timeline's, in positions of that rate.
        const auto begin = (std::int64_t) std::floor ((double) beginSample / sampleRate * feedRate);
        const auto end = (std::int64_t) std::floor ((double) endSample / sampleRate * feedRate);
        if (feedBegin != begin)
            feedBegin = begin;
        if (feedEnd != end)
            feedEnd = end;
        return;
    }

    feedHeld = false;
    if (feedRate != sampleRate)
    {
        designRiaaStereoBiquad (feedFilter, riaa::recording3Hz, sampleRate, 0.0);
        feedRate = sampleRate;
    }
    // What is the same is not written again: the audio thread reads it.
    if (feedBegin != beginSample)
        feedBegin = beginSample;
    if (feedEnd != endSample)
        feedEnd = endSample;
    if (feedSamplesPerSlot != samplesPerSlot)
        feedSamplesPerSlot = samplesPerSlot;
    if ((std::int64_t) std::ceil (feedSamplesPerSlot) + 1 != accumulatorLength)
        restartAccumulator();
}

void SidePlanner::resizeMarkerBits (std::int32_t n)
{
    // Built and filled outside the lock (the bits change only on this side of the model lock), so the audio
    // thread's marker look-ups never wait for an allocation or a copy.
    std::vector<std::uint8_t> bits ((size_t) std::max (0, n), 0);
    std::copy_n (markerBits.begin(), std::min (markerBits.size(), bits.size()), bits.begin());

    {
        const juce::SpinLock::ScopedLockType lock (markerLock);
        std::swap (bits, markerBits);
    }
}

void SidePlanner::copyFrom (const SidePlanner& other)
{
    {
        // The audio thread's intake may be changing other's settings: taken as one.
        const juce::SpinLock::ScopedLockType lock (other.settingsLock);
        settings = other.settings;
        configured = other.configured;
        samplesPerRevolution = other.samplesPerRevolution;
    }
    sampleRate = other.sampleRate;
    samplesPerSlot = other.samplesPerSlot;
    beginSample = other.beginSample;
    endSample = other.endSample;
    slotCount = other.slotCount;
    active.store (other.active.load());
    // Its coefficients; the state the audio thread is moving comes with the feed (takeFeedFrom).
    designRiaaStereoBiquad (feedFilter, riaa::recording3Hz, sampleRate, 0.0);
    feedRate = sampleRate;
    syncFeedClock();
    restartAccumulator();
    markers = other.markers;
    markersStale = other.markersStale.load();

    {
        const juce::SpinLock::ScopedLockType lock (other.markerLock);
        markerBits = other.markerBits;
    }

    live = other.live; // the caller holds other's store lock
    live.generation.store (other.live.generation.load());

    processorActive.store (other.processorActive.load());
    lateralClampOn.store (other.lateralClampOn.load());
    verticalClampOn.store (other.verticalClampOn.load());
    velocityClampOn.store (other.velocityClampOn.load());
    lateralClamp.store (other.lateralClamp.load());
    verticalClamp.store (other.verticalClamp.load());
    velocityClamp.store (other.velocityClamp.load());
    offline.store (other.offline.load());

    // The model its readers use, and the one published for them, go on until this planner has computed one
    // of its own.
    CoarsePlacementModel::Ptr reader, published;
    {
        const juce::SpinLock::ScopedLockType lock (other.bufferLock);
        if (other.readerIndex >= 0)
            reader = other.models[(size_t) other.readerIndex];
        if (other.publishedIndex >= 0)
            published = other.models[(size_t) other.publishedIndex];
    }
    {
        const juce::SpinLock::ScopedLockType lock (bufferLock);
        if (reader != nullptr)
        {
            models[0] = reader;
            readerIndex = 0;
        }
        if (published != nullptr)
        {
            publishedIndex = published == reader ? 0 : 1;
            models[(size_t) publishedIndex] = published;
        }
    }

    changed.store (1);
}

bool SidePlanner::takeFeedFrom (SidePlanner& other) noexcept
{
    // A new measuring pass asked of other (a preprocessor change) is this planner's as well.
    if (other.fedClearPending.exchange (false))
        fedClearPending.store (true);

    // The engine before may still feed other at its own rate: so it feeds this one, until releaseFeed gives
    // the feed this planner's rate and the filter the new engine warmed for it.
    if (other.feedHeld && other.heldForRate == sampleRate)
    {
        feedHeld = true;
        heldForRate = other.heldForRate;
        feedRate = other.feedRate;
        feedSamplesPerSlot = other.feedSamplesPerSlot;
        nextFeedFilter = other.nextFeedFilter;
        syncFeedClock();
        restartAccumulator();
    }

    // The filter's state goes on only where it was designed for the rate this feed runs at.
    if (feedRate != other.feedRate)
        return false;
    feedFilter = other.feedFilter;
    if (feedBegin != other.feedBegin || accumulatorLength != other.accumulatorLength)
        return true;

    slotStart = other.slotStart;
    slotEnd = other.slotEnd;
    pendingCount = other.pendingCount;
    pendingMin = other.pendingMin;
    pendingMax = other.pendingMax;
    pendingPrevious = other.pendingPrevious;
    pendingRise = other.pendingRise;
    resumingSlot = other.resumingSlot;
    std::swap (deferred, other.deferred); // the same room on both sides: nothing allocated
    deferredCount = other.deferredCount;
    other.deferredCount = 0;
    return true;
}

void SidePlanner::takeSettingsFrom (const SidePlanner& other) noexcept
{
    // Run by the thread that delivers settings to other, between blocks: nothing changes them meanwhile.
    setSettings (other.settingsPending.load() ? other.pendingSettings : other.settings);
    setLateralClamp (other.lateralClamp.load(), other.lateralClampOn.load());
    setVerticalClamp (other.verticalClamp.load(), other.verticalClampOn.load());
    setVelocityClamp (other.velocityClamp.load(), other.velocityClampOn.load());
    setProcessorActive (other.processorActive.load());
    setActive (other.active.load());
}

void SidePlanner::setSettings (const Settings& requested)
{
    // The audio thread's intake calls this: it never waits for a thread reading the settings (a model
    // computation, a copy); settings that meet one wait for the next block (takePendingSettings).
    if (! settingsLock.tryEnter())
    {
        pendingSettings = requested;
        settingsPending.store (true);
        return;
    }
    settingsPending.store (false);
    applySettings (requested);
    settingsLock.exit();
}

void SidePlanner::takePendingSettings()
{
    if (! settingsPending.load (std::memory_order_relaxed) || ! settingsLock.tryEnter())
        return;
    if (settingsPending.exchange (false))
        applySettings (pendingSettings);
    settingsLock.exit();
}

SidePlanner::Settings SidePlanner::getSettingsCopy (bool* isConfigured) const
{
    const juce::SpinLock::ScopedLockType lock (settingsLock);
    if (isConfigured != nullptr)
        *isConfigured = configured;
    return settings;
}

void SidePlanner::applySettings (const Settings& requested)
{
    auto newSettings = requested;

    if (! (newSettings.rpm > 0.0) || ! std::isfinite (newSettings.rpm))
        newSettings.rpm = settings.rpm; // a disc that does not turn has no timeline: keep the last speed

    if (newSettings.rpm != settings.rpm)
        applyTimeline (beginSample, endSample, newSettings.rpm, newSettings.lookaheadRevolutions, sampleRate);

    if (newSettings == settings && configured)
        return;

    if (newSettings.markerLength != settings.markerLength && ! markers.isEmpty())
        markersStale = true;
    settings = newSettings;
    configured = true;
    changed.store (1);
}

void SidePlanner::applyStaleMarkers()
{
    if (markersStale)
        setMarkers (markers, true);
}

void SidePlanner::setActive (bool shouldBeActive) noexcept
{
    if (active.exchange (shouldBeActive) != shouldBeActive)
        changed.store (1);
}

//==============================================================================
void SidePlanner::restartAccumulator() noexcept
{
    accumulatorLength = (std::int64_t) std::ceil (feedSamplesPerSlot) + 1;
    slotStart = 0;
    slotEnd = (std::int64_t) std::ceil (feedSamplesPerSlot);
    pendingCount = 0;
}

void SidePlanner::resetFeed() noexcept
{
    feedFilter.reset();
    restartAccumulator();
}

void SidePlanner::warmFeedFilter (double left, double right) noexcept
{
    const auto y = feedFilter.processFrame ({ (left + right) * 0.5, (left - right) * 0.5 });

    if (! std::isfinite (y.left) || ! std::isfinite (y.right))
        feedFilter.reset();
}

void SidePlanner::feed (double left, double right, std::int64_t samplePosition) noexcept
{
    const auto y = feedFilter.processFrame ({ (left + right) * 0.5, (left - right) * 0.5 });

    if (! std::isfinite (y.left) || ! std::isfinite (y.right))
    {
        // a bad sample would poison the filter for good: start again and give up this slot
        feedFilter.reset();
        pendingCount = 0;
        slotStart = slotEnd = 0;
        return;
    }

    if (samplePosition < feedBegin)
        return;

    accumulate (y, samplePosition);
}

void SidePlanner::accumulate (StereoFrame frame, std::int64_t position) noexcept
{
    if (position >= feedEnd)
        return;

    const auto rel = position - feedBegin;
    const auto sps = feedSamplesPerSlot;

    // The first sample after a slot kept across a change of engine: no rise from the other engine's last one.
    const bool resumed = resumingSlot && resumeSlotAt (rel);

    if (rel < slotStart || rel >= slotEnd)
    {
        const auto d = std::floor ((double) rel / sps);
        slotStart = (std::int64_t) std::floor (d * sps);
        slotEnd = (std::int64_t) std::ceil ((d + 1.0) * sps);

        if (rel != slotStart)
        {
            // entered in the middle of a slot: its start is missing, so record from the next one
            slotStart = (std::int64_t) std::floor ((d + 1.0) * sps);
            slotEnd = (std::int64_t) std::ceil ((d + 2.0) * sps);
        }

        pendingCount = 0;
    }

    if (rel - slotStart == pendingCount && pendingCount < accumulatorLength)
    {
        if (pendingCount == 0)
        {
            pendingMin = pendingMax = pendingPrevious = frame;
            pendingRise = {};
        }
        else
        {
            pendingMin = StereoFrame::min (pendingMin, frame);
            pendingMax = StereoFrame::max (pendingMax, frame);
            if (! resumed)
                pendingRise = StereoFrame::max (pendingRise, frame - pendingPrevious);
            pendingPrevious = frame;
        }

        ++pendingCount;
    }

    if (pendingCount > 0 && pendingCount == slotEnd - slotStart)
    {
        finishSlot ((std::int32_t) std::floor ((double) rel / sps));

        const auto f = std::floor ((double) (rel + 1) / sps);
        slotStart = (std::int64_t) std::ceil (f * sps);
        slotEnd = (std::int64_t) std::ceil ((f + 1.0) * sps);
        pendingCount = 0;
    }
}

bool SidePlanner::resumeSlotAt (std::int64_t rel) noexcept
{
    const auto expected = slotStart + pendingCount;
    if (pendingCount > 0 && rel < expected)
        return false; // early: the samples before where it stood are not taken, and it resumes at the next
    resumingSlot = false;
    if (pendingCount == 0)
        return false;
    if (rel == expected || (double) (rel - expected) > resumeGapLimit * feedSamplesPerSlot)
        return rel == expected; // on time, or too far on to bridge

    if (rel < slotEnd)
    {
        pendingCount = (std::int32_t) (rel - slotStart);
        return true;
    }

    // The gap runs past the slot's end: it is finished as measured, and the next one goes on from its own
    // missing first samples.
    finishSlot ((std::int32_t) std::llround ((double) slotStart / feedSamplesPerSlot));
    const auto next = std::floor ((double) rel / feedSamplesPerSlot);
    slotStart = (std::int64_t) std::ceil (next * feedSamplesPerSlot);
    slotEnd = (std::int64_t) std::ceil ((next + 1.0) * feedSamplesPerSlot);
    if (rel > slotStart)
    {
        pendingMin = pendingMax = pendingPrevious;
        pendingRise = {};
        pendingCount = (std::int32_t) (rel - slotStart);
        return true;
    }
    pendingCount = 0;
    return false;
}

void SidePlanner::finishSlot (std::int32_t index) noexcept
{
    LevelSlot s;
    s.lateralMin = (float) pendingMin.left;
    s.lateralMax = (float) pendingMax.left;
    s.verticalMax = (float) pendingMax.right;
    s.verticalMin = (float) pendingMin.right;
    s.lateralVelocity = (float) (pendingRise.left * feedRate);
    s.verticalVelocity = (float) (pendingRise.right * feedRate);
    storeFinishedSlot (index, s);
}

void SidePlanner::storeFinishedSlot (std::int32_t index, const LevelSlot& slot) noexcept
{
    if (storeLock.tryEnter())
    {
        takePendingFedClear();
        const auto generation = live.generation.load();

        for (int i = 0; i < deferredCount; ++i)
            if (deferred[(size_t) i].generation == generation)
                live.setSlot (deferred[(size_t) i].index, deferred[(size_t) i].slot);

        deferredCount = 0;
        live.setSlot (index, slot);
        storeLock.exit();
        return;
    }

    // the store is busy (a copy or a model pass): keep the slot for the next time rather than wait
    if (deferredCount == (int) deferred.size())
    {
        std::move (deferred.begin() + 1, deferred.end(), deferred.begin());
        --deferredCount;
    }

    deferred[(size_t) deferredCount++] = { index, slot, live.generation.load() };
}

//==============================================================================
void SidePlanner::clearLevels() noexcept
{
    const juce::SpinLock::ScopedLockType lock (storeLock);
    live.clear();
}

void SidePlanner::clearFedMarks() noexcept
{
    if (! live.fedChanged.load())
        return;

    fedClearPending.store (true);
    if (storeLock.tryEnter())
    {
        takePendingFedClear();
        storeLock.exit();
    }
}

void SidePlanner::takePendingFedClear() noexcept
{
    if (fedClearPending.exchange (false))
        live.clearFedMarks();
}

SidePlanner::LevelBlob SidePlanner::LevelBlob::of (const juce::MemoryBlock& block)
{
    return { block.getSize(), [&block, at = (size_t) 0] (void* destination, std::size_t size) mutable {
                std::memcpy (destination, static_cast<const char*> (block.getData()) + at, size);
                at += size;
            } };
}

LevelSlotStore::LoadResult SidePlanner::loadFloats (const juce::MemoryBlock& blob)
{
    const juce::SpinLock::ScopedLockType lock (storeLock);
    return live.loadFloats (blob);
}

LevelSlotStore::LoadResult SidePlanner::loadFloats (const LevelBlob& blob)
{
    const juce::SpinLock::ScopedLockType lock (storeLock);
    return live.loadFloats (blob.bytes, blob.read);
}

juce::MemoryBlock SidePlanner::saveFloats() const
{
    const juce::SpinLock::ScopedLockType lock (storeLock);
    return live.saveFloats();
}

void SidePlanner::saveFloats (const std::function<void (const void*, std::size_t)>& take) const
{
    // Pieces small enough that the finished slots the audio thread meets the lock with wait in its queue for
    // far less time than it holds (a copy of the whole store held it for tens of milliseconds).
    constexpr std::int32_t piece = 2048;
    std::vector<std::uint8_t> bytes ((size_t) piece * LevelSlotStore::bytesPerSlot);
    for (std::int32_t first = 0; first < slotCount; first += piece)
    {
        const auto count = std::min (piece, slotCount - first);
        {
            const juce::SpinLock::ScopedLockType lock (storeLock);
            live.saveFloats (first, count, bytes.data());
        }
        take (bytes.data(), (size_t) count * LevelSlotStore::bytesPerSlot);
    }
}

//==============================================================================
void SidePlanner::setMarkers (const MarkerSet& markerSet, bool force)
{
    if (! markerSetsDiffer (markerSet, markers) && ! force)
        return;

    markersStale = false;
    markers = markerSet;
    // The audio thread's intake may be changing the settings.
    const auto length = getSettingsCopy().markerLength;
    std::vector<std::uint8_t> bits;

    {
        const juce::SpinLock::ScopedLockType lock (storeLock);
        live.clearMarkers();
        const auto count = live.getSlotCount();

        // The markers ascend, and so do the ends of their stretches: each slot is marked once, however many
        // markers' stretches cover it (a state may hold a marker every millisecond).
        double unmarked = 0.0;
        for (auto t : markers)
        {
            const auto first = std::max (unmarked, std::floor (t * slotsPerSecond));
            const auto last = std::min ((double) count - 1.0, std::floor ((t + length) * slotsPerSecond));

            for (auto i = first; i <= last; i += 1.0)
                live.setMarker ((std::int32_t) i, true);
            unmarked = std::max (unmarked, last + 1.0);
        }

        bits.resize ((size_t) count);

        for (std::int32_t i = 0; i < count; ++i)
            bits[(size_t) i] = live.isMarker (i) ? 1 : 0;

        live.dirty.store (true);
    }

    {
        const juce::SpinLock::ScopedLockType lock (markerLock);
        std::swap (bits, markerBits);
    }

    changed.store (1);
}

void SidePlanner::setMarkerSlot (std::int32_t slot, bool isMarker) noexcept
{
    {
        const juce::SpinLock::ScopedLockType lock (storeLock);
        live.setMarker (slot, isMarker);
    }

    const juce::SpinLock::ScopedLockType lock (markerLock);

    if (slot >= 0 && slot < (std::int32_t) markerBits.size())
        markerBits[(size_t) slot] = isMarker ? 1 : 0;
}

bool SidePlanner::isMarkerSlot (std::int32_t slot) const noexcept
{
    // the marker bits always have one entry per slot of the side
    const juce::SpinLock::ScopedLockType lock (markerLock);
    return slot >= 0 && slot < (std::int32_t) markerBits.size() && markerBits[(size_t) slot] != 0;
}

bool SidePlanner::tryIsMarkerSlot (std::int32_t slot, bool& isMarker) const noexcept
{
    const juce::SpinLock::ScopedTryLockType lock (markerLock);
    if (! lock.isLocked())
        return false;
    isMarker = slot >= 0 && slot < (std::int32_t) markerBits.size() && markerBits[(size_t) slot] != 0;
    return true;
}

//==============================================================================
template <typename Value>
void SidePlanner::storeIfChanged (std::atomic<Value>& target, Value value) noexcept
{
    if (target.exchange (value) != value)
        changed.store (1);
}

void SidePlanner::setLateralClamp (double metres, bool on) noexcept
{
    storeIfChanged (lateralClamp, metres);
    storeIfChanged (lateralClampOn, on);
}

void SidePlanner::setVerticalClamp (double metres, bool on) noexcept
{
    storeIfChanged (verticalClamp, metres);
    storeIfChanged (verticalClampOn, on);
}

void SidePlanner::setVelocityClamp (double metresPerSecond, bool on) noexcept
{
    storeIfChanged (velocityClamp, metresPerSecond);
    storeIfChanged (velocityClampOn, on);
}

void SidePlanner::setProcessorActive (bool on) noexcept
{
    storeIfChanged (processorActive, on);
}

PlannerClamps SidePlanner::getClamps() const noexcept
{
    PlannerClamps c;
    c.processorActive = processorActive.load();
    c.lateralOn = lateralClampOn.load();
    c.lateral = lateralClamp.load();
    c.verticalOn = verticalClampOn.load();
    c.vertical = verticalClamp.load();
    c.velocityOn = velocityClampOn.load();
    c.velocity = velocityClamp.load();
    return c;
}

//==============================================================================
void SidePlanner::computeModel (CoarsePlacementModel& model, const LevelSlotStore& store) const
{
    bool isConfigured = false;
    const auto current = getSettingsCopy (&isConfigured);
    model.compute (store, current, isConfigured, getClamps());
}

void SidePlanner::computeModelNow (CoarsePlacementModel& model) const
{
    LevelSlotStore copy;

    {
        const juce::SpinLock::ScopedLockType lock (storeLock);
        copy = live;
    }

    if (fedClearPending.load())
        copy.clearFedMarks();

    computeModel (model, copy);
}

int SidePlanner::chooseWriteBuffer()
{
    // Called under bufferLock. Never the buffer the readers use nor the published one; and a buffer that
    // someone outside still references (an editor drawing an older model) is left to its holder and
    // replaced by a new one.
    const auto r = readerIndex;
    const auto p = publishedIndex;
    const int preferred = (r != 0 && p != 0) ? 0 : ((r == 1 || p == 1) ? 2 : 1);

    for (auto candidate : { preferred, 0, 1, 2 })
        if (candidate != r && candidate != p && models[(size_t) candidate]->getReferenceCount() == 1)
            return candidate;

    return -1 - preferred;
}

void SidePlanner::refresh()
{
    applyStaleMarkers();
    if (offline.load())
        return;

    const auto settingsChanged = changed.exchange (0) != 0;
    const auto storeChanged = live.dirty.exchange (false);

    if (! settingsChanged && ! storeChanged && ! fedClearPending.load())
        return;

    {
        const juce::SpinLock::ScopedLockType lock (storeLock);
        takePendingFedClear();
        snapshot = live;
    }

    if (snapshot.getSlotCount() == 0)
        return;

    int chosen;

    {
        const juce::SpinLock::ScopedLockType lock (bufferLock);
        chosen = chooseWriteBuffer();
    }

    CoarsePlacementModel::Ptr fresh;

    if (chosen < 0)
    {
        chosen = -1 - chosen;
        fresh = new CoarsePlacementModel(); // allocated outside the lock; installed below
    }

    auto& target = fresh != nullptr ? *fresh : *models[(size_t) chosen];
    computeModel (target, snapshot);

    CoarsePlacementModel::Ptr released;

    {
        const juce::SpinLock::ScopedLockType lock (bufferLock);

        if (fresh != nullptr)
        {
            released = models[(size_t) chosen];
            models[(size_t) chosen] = fresh;
        }

        publishedIndex = chosen;
    }
    // a replaced buffer is released here, outside the lock (its holder keeps it alive)
}

CoarsePlacementModel::Ptr SidePlanner::acquireModel()
{
    const juce::SpinLock::ScopedLockType lock (bufferLock);
    readerIndex = publishedIndex;
    return readerIndex >= 0 ? models[(size_t) readerIndex] : nullptr;
}

void SidePlanner::setModel (const std::vector<CoarseSlot>& slots)
{
    CoarsePlacementModel::Ptr model = new CoarsePlacementModel();
    model->slots.assign (slots.begin(), slots.end());
    model->slotCount = (std::int32_t) slots.size();
    model->outerRadius = settings.outerRadius;
    model->innerRadius = settings.innerRadius;
    model->rpm = settings.rpm;
    model->finalRadius = slots.empty() ? 0.0 : slots.back().radius;

    CoarsePlacementModel::Ptr released;
    const juce::SpinLock::ScopedLockType lock (bufferLock);
    const auto chosen = chooseWriteBuffer();
    const auto index = chosen < 0 ? -1 - chosen : chosen;
    released = models[(size_t) index];
    models[(size_t) index] = model;
    publishedIndex = readerIndex = index;
}

CoarseSlot SidePlanner::synthesisedSlot (std::int32_t slot) const noexcept
{
    const auto perRevolution = (double) slotsPerRevolution (settings.rpm);
    CoarseSlot s;
    s.radius = settings.outerRadius - ((double) slot / perRevolution) / 1000.0 * (settings.outerRadius - settings.innerRadius);
    s.minusHalfWidth = -settings.initialGrooveWidth * 0.5;
    return s;
}

void SidePlanner::readSlots (std::int32_t firstSlot, CoarseSlot* slots, std::size_t count) const noexcept
{
    const juce::SpinLock::ScopedLockType lock (bufferLock);
    const auto* model = readerIndex >= 0 ? models[(size_t) readerIndex].get() : nullptr;

    for (size_t i = 0; i < count; ++i)
    {
        const auto slot = (std::int32_t) juce::jlimit<std::int64_t> (std::numeric_limits<std::int32_t>::min(),
                                                                     std::numeric_limits<std::int32_t>::max(),
                                                                     (std::int64_t) firstSlot + (std::int64_t) i);
        slots[i] = model != nullptr ? model->slotOrExtrapolated (slot, settings.initialGrooveWidth, settings.land, settings.outerRadius)
                                    : synthesisedSlot (slot);
    }
}

CoarseSlot SidePlanner::readSlot (std::int32_t slot) const noexcept
{
    const juce::SpinLock::ScopedLockType lock (bufferLock);
    const auto* model = readerIndex >= 0 ? models[(size_t) readerIndex].get() : nullptr;
    return model != nullptr ? model->slotOrExtrapolated (slot, settings.initialGrooveWidth, settings.land, settings.outerRadius)
                            : synthesisedSlot (slot);
}


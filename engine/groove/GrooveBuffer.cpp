#include "engine/groove/GrooveBuffer.h"


#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
    double quantise (double q, double step) noexcept
    {
        return std::round (q / step) * step; // std::round takes halves away from zero
    }

    // A snapshot reads the ring while the audio thread writes it: each value moves as one atomic access (a
    // plain move on the processors this builds for). A record read while it was rewritten is told apart by
    // the count of writes begun, not by its values.
    template <typename Value>
    void storeRingValue (Value& target, Value value) noexcept
    {
        static_assert (__atomic_always_lock_free (sizeof (Value), 0));
        __atomic_store (&target, &value, __ATOMIC_RELEASE);
    }

    template <typename Value>
    Value loadRingValue (const Value& source) noexcept
    {
        static_assert (__atomic_always_lock_free (sizeof (Value), 0));
        Value value;
        __atomic_load (&source, &value, __ATOMIC_ACQUIRE);
        return value;
    }
}

//==============================================================================
GrooveBuffer::Buffer::Buffer() noexcept
{
    trackers[landSmallest].setKeepLargest (false);
    trackers[centreDeviationLargest].setKeepLargest (true);
    trackers[widthSmallest].setKeepLargest (false);
    trackers[widthLargest].setKeepLargest (true);
    trackers[wallVelocityLargest].setKeepLargest (true);
}

void GrooveBuffer::Buffer::computeStatistics() noexcept
{
    for (auto& tracker : trackers)
        tracker.clear();

    if (! (rate > 0.0 && rpm > 0.0) || ! std::isfinite (rate) || ! std::isfinite (rpm))
        return;

    // Limited in doubles before the conversion: a rate or speed far beyond real ones would not fit.
    const auto count = static_cast<std::int64_t> (std::min<std::uint64_t> (fill, records.size()));
    const auto trim = static_cast<std::int64_t> (std::min ((double) count, std::ceil (rate * 0.01)));
    const auto revolution = static_cast<std::int64_t> (std::min ((double) count + 1.0, std::floor (60.0 / rpm * rate + 0.5)));

    for (std::int64_t i = trim; i < count - trim; ++i)
    {
        const auto& r = records[(size_t) i];
        const auto deviation = std::abs ((r.wallA + r.wallB) * 0.5 - r.centre);
        trackers[centreDeviationLargest].add (quantise (deviation, 1e-7), i, revolution);

        const auto width = quantise (r.wallB - r.wallA, 1e-7);
        trackers[widthSmallest].add (width, i, revolution);
        trackers[widthLargest].add (width, i, revolution);

        if (i > trim)
        {
            const auto& previous = records[(size_t) i - 1];
            const auto velocity = std::max (std::abs (r.wallB - previous.wallB) * rate,
                                            std::abs (r.wallA - previous.wallA) * rate);
            trackers[wallVelocityLargest].add (quantise (velocity, 0.001), i, revolution);
        }

        if (i >= trim + revolution)
        {
            // the gap to the same angle one revolution earlier
            const auto land = records[(size_t) (i - revolution)].wallA - r.wallB;
            trackers[landSmallest].add (quantise (land, 1e-7), i, revolution);
        }
    }
}

void GrooveBuffer::Buffer::taperEnds() noexcept
{
    const auto valid = std::min<std::uint64_t> (fill, records.size());
    const double fadeLength = std::floor (rate * 0.01); // NaN for a rate that is NaN: no fade
    const auto count = fadeLength > 0.0 ? (std::uint64_t) std::min ((double) valid, fadeLength) : std::uint64_t (0);

    for (std::uint64_t i = 0; i < count; ++i)
    {
        const auto v = (double) i / (double) count;
        const auto w = (3.0 - 2.0 * v) * v * v;

        for (auto index : { i, valid - 1 - i })
        {
            auto& r = records[(size_t) index];
            const auto mid = (r.wallA + r.wallB) * 0.5;
            const auto halfSpan = (r.wallA - r.wallB) * 0.5 * w;
            r.wallA = mid + halfSpan;
            r.wallB = mid - halfSpan;
        }
    }
}

//==============================================================================
GrooveBuffer::Ring::Ring (std::uint64_t length)
{
    // Only the microscope reads it: a child process made by fork finds it zeroed, copying nothing.
    constexpr auto inChild = AudioMemory::InChild::zeroed;
    if (records.allocate ((size_t) length, inChild) && lateral.allocate ((size_t) length, inChild)
        && vertical.allocate ((size_t) length, inChild))
        size = length;
}

GrooveBuffer::GrooveBuffer() = default;

GrooveBuffer::~GrooveBuffer() = default;

std::uint64_t GrooveBuffer::capacityForRate (double sampleRate, double historySeconds) noexcept
{
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return 0;

    return (std::uint64_t) std::floor (historySeconds * sampleRate + 0.5);
}

std::uint64_t GrooveBuffer::getCapacity() const noexcept
{
    acquire();
    const auto n = ring != nullptr ? capacity : 0;
    release();
    return n;
}

double GrooveBuffer::getFilledSeconds() const noexcept
{
    return filledSeconds.load (std::memory_order_relaxed);
}

void GrooveBuffer::publishFill() noexcept
{
    filledSeconds.store (rate > 0.0 && ring != nullptr ? (double) fill / rate : 0.0, std::memory_order_relaxed);
}

bool GrooveBuffer::tryAcquire() const noexcept
{
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        int expected = 0;
        if (lock.compare_exchange_weak (expected, 1, std::memory_order_acquire))
            return true;
    }
    return false;
}

void GrooveBuffer::acquire() const noexcept
{
    int expected = 0;

    if (lock.compare_exchange_strong (expected, 1, std::memory_order_acquire))
        return;

    for (int attempt = 0; attempt < 20; ++attempt)
    {
        expected = 0;

        if (lock.compare_exchange_weak (expected, 1, std::memory_order_acquire))
            return;
    }

    for (;;)
    {
        std::this_thread::yield();
        expected = 0;

        if (lock.compare_exchange_weak (expected, 1, std::memory_order_acquire))
            return;
    }
}

void GrooveBuffer::publishHeader() noexcept
{
    const auto sequence = headerSequence.load (std::memory_order_relaxed);
    headerSequence.store (sequence + 1, std::memory_order_relaxed);
    publishedGeneration.store (generation, std::memory_order_release);
    publishedWrites.store (writesBegun.load (std::memory_order_relaxed), std::memory_order_release);
    publishedFill.store (fill, std::memory_order_release);
    publishedWriteIndex.store (writeIndex, std::memory_order_release);
    publishedLastPosition.store (lastPosition, std::memory_order_release);
    publishedFollowsHost.store (followsHost, std::memory_order_release);
    publishedRpm.store (rpm, std::memory_order_release);
    headerSequence.store (sequence + 2, std::memory_order_release);
}

GrooveBuffer::Header GrooveBuffer::readHeader() const noexcept
{
    for (;;)
    {
        const auto sequence = headerSequence.load (std::memory_order_acquire);

        if ((sequence & 1) == 0)
        {
            Header h;
            h.generation = publishedGeneration.load (std::memory_order_acquire);
            h.writesDone = publishedWrites.load (std::memory_order_acquire);
            h.fill = publishedFill.load (std::memory_order_acquire);
            h.writeIndex = publishedWriteIndex.load (std::memory_order_acquire);
            h.lastPosition = publishedLastPosition.load (std::memory_order_acquire);
            h.followsHost = publishedFollowsHost.load (std::memory_order_acquire);
            h.rpm = publishedRpm.load (std::memory_order_acquire);

            if (headerSequence.load (std::memory_order_relaxed) == sequence)
                return h;
        }

        std::this_thread::yield(); // the spin lock's holder is publishing
    }
}

void GrooveBuffer::emptyLocked() noexcept
{
    fill = 0;
    publishFill();
    lastPosition = -1;
    writeIndex = 0;
    ++generation;
    // Before any record of the new history is written: a snapshot that reads one sees the restart.
    publishHeader();
}

std::unique_ptr<GrooveBuffer::Ring> GrooveBuffer::replaceRing (std::unique_ptr<Ring> newRing)
{
    const auto newCapacity = newRing != nullptr ? newRing->size : 0;

    acquire();
    std::swap (ring, newRing);
    capacity = newCapacity;
    emptyLocked();
    release();

    return newRing; // the old ring
}

void GrooveBuffer::setRecording (bool shouldRecord)
{
    if (! shouldRecord)
    {
        std::unique_ptr<Ring> oldRing;
        Buffer::Ptr oldSnapshot; // a reader still holding it keeps its own reference
        {
            const std::lock_guard<std::mutex> cl (controlLock);
            if (! recording.load())
                return;
            recording = false;
            oldRing = replaceRing (nullptr);
        }
        {
            const std::lock_guard<std::mutex> sl (snapshotLock);
            oldSnapshot = std::move (snapshot);
        }
        return; // both are freed here, outside every lock
    }

    for (;;)
    {
        std::uint64_t size = 0;
        {
            const std::lock_guard<std::mutex> cl (controlLock);
            if (recording.load())
                return;
            size = capacityForRate (rate, seconds);
        }

        // Made outside every lock: at the highest rates it is hundreds of megabytes.
        auto newRing = size > 0 ? std::make_unique<Ring> (size) : nullptr;

        const std::lock_guard<std::mutex> cl (controlLock);
        if (recording.load())
            return; // switched on meanwhile: the new ring is freed after the lock is released
        if (capacityForRate (rate, seconds) != size)
            continue; // the rate changed meanwhile: make a ring of the new size

        replaceRing (std::move (newRing)); // there was none
        recording = true;
        return;
    }
}

void GrooveBuffer::setSampleRate (double newRate)
{
    std::unique_ptr<Ring> oldRing;
    const std::lock_guard<std::mutex> cl (controlLock);

    acquire();
    samplesPerRevolution = rpm > 0.0 ? 60.0 / rpm * newRate : 0.0;
    const bool changed = newRate != rate;
    rate = newRate;
    if (changed)
        emptyLocked();
    release();

    // A re-prepare at a new rate while recording: the ring follows the rate (prepare time may allocate).
    if (changed && recording.load())
    {
        const auto size = capacityForRate (rate, seconds);
        oldRing = replaceRing (size > 0 ? std::make_unique<Ring> (size) : nullptr);
    }
}

void GrooveBuffer::setRpm (double newRpm) noexcept
{
    if (newRpm == rpm)
        return;

    acquire();
    rpm = newRpm;
    samplesPerRevolution = rpm > 0.0 ? 60.0 / rpm * rate : 0.0;
    emptyLocked();
    release();
}

void GrooveBuffer::push (double wallA, double wallB, double centre, double lateralValue, double verticalValue,
                         std::int64_t position, bool hostMode) noexcept
{
    double phase = 0.0;

    if (samplesPerRevolution > 0.0)
    {
        const auto turns = (double) position / samplesPerRevolution;
        phase = turns - std::floor (turns);
    }

    const Pending point { { wallA, wallB, phase, centre }, (float) lateralValue, (float) verticalValue, position, hostMode };

    // A snapshot copying a slice, or a thread switching the ring, holds the lock: the point waits here for
    // the next push rather than the audio thread for the lock. Points beyond the queue are dropped, which
    // breaks the run of positions: the history then restarts, as after a jump.
    if (! tryAcquire())
    {
        if (pendingCount < (int) pending.size())
            pending[(size_t) pendingCount++] = point;
        return;
    }

    takeClearRequest();
    for (int i = 0; i < pendingCount; ++i)
        pushLocked (pending[(size_t) i]);
    pendingCount = 0;
    pushLocked (point);
    publishHeader();
    release();
}

void GrooveBuffer::pushLocked (const Pending& point) noexcept
{
    if (ring == nullptr || capacity == 0)
        return;

    if (point.followsHost != followsHost)
    {
        followsHost = point.followsHost;
        emptyLocked();
    }

    if (point.position != lastPosition + 1 && (fill != 0 || writeIndex != 0))
        emptyLocked(); // a jump or a restart

    static_assert (sizeof (GrooveRecord) == 4 * sizeof (double), "each field of a record is stored below");
    writesBegun.store (writesBegun.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    auto& record = ring->records[(size_t) writeIndex];
    storeRingValue (record.wallA, point.record.wallA);
    storeRingValue (record.wallB, point.record.wallB);
    storeRingValue (record.phase, point.record.phase);
    storeRingValue (record.centre, point.record.centre);
    storeRingValue (ring->lateral[(size_t) writeIndex], point.lateral);
    storeRingValue (ring->vertical[(size_t) writeIndex], point.vertical);

    if (++writeIndex >= capacity)
        writeIndex = 0;

    if (fill < capacity)
    {
        ++fill;
        publishFill();
    }

    lastPosition = point.position;
}

void GrooveBuffer::clear() noexcept
{
    // Never waits: done now if the lock is free, else by whoever holds it or takes it next (a push, a
    // snapshot's slice), before anything else.
    clearRequested.store (true);
    if (tryAcquire())
    {
        takeClearRequest();
        release();
    }
}

void GrooveBuffer::takeClearRequest() noexcept
{
    if (clearRequested.load (std::memory_order_relaxed) && clearRequested.exchange (false))
        emptyLocked();
}

GrooveBuffer::Buffer::Ptr GrooveBuffer::getSnapshot()
{
    const std::lock_guard<std::mutex> sl (snapshotLock);
    // The ring, its length and the rate stay as they are while it is copied.
    const std::lock_guard<std::mutex> cl (controlLock);

    // a copy a reader still holds is never overwritten under it
    if (snapshot == nullptr || snapshot->getReferenceCount() > 1)
        snapshot = new Buffer();

    auto& out = *snapshot;

    // A clear that met the spin lock taken is done by its next holder; while the audio thread pushes
    // nothing, by this one if the lock is free at once.
    if (clearRequested.load() && tryAcquire())
    {
        takeClearRequest();
        release();
    }

    const auto ringCapacity = ring != nullptr ? capacity : 0;

    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const auto start = readHeader();
        const auto total = std::min (start.fill, ringCapacity);
        const auto newest = start.writeIndex == 0 ? (ringCapacity > 0 ? ringCapacity - 1 : 0) : start.writeIndex - 1;

        out.records.resize ((size_t) total);
        out.lateral.resize ((size_t) total);
        out.vertical.resize ((size_t) total);

        // copy newest to oldest; `valid` shrinks as the audio thread overwrites the oldest records
        std::uint64_t copied = 0;
        std::uint64_t valid = total;
        bool restarted = false;

        while (copied < valid)
        {
            const auto n = std::min<std::uint64_t> ((std::uint64_t) snapshotSliceRecords, valid - copied);

            // walk back from the slice's newest record, wrapping below index 0
            auto source = (newest + ringCapacity - (copied % ringCapacity)) % ringCapacity;
            auto target = total - 1 - copied;

            for (std::uint64_t k = 0; k < n; ++k)
            {
                const auto& from = ring->records[(size_t) source];
                auto& to = out.records[(size_t) target];
                to.wallA = loadRingValue (from.wallA);
                to.wallB = loadRingValue (from.wallB);
                to.phase = loadRingValue (from.phase);
                to.centre = loadRingValue (from.centre);
                out.lateral[(size_t) target] = loadRingValue (ring->lateral[(size_t) source]);
                out.vertical[(size_t) target] = loadRingValue (ring->vertical[(size_t) source]);
                --target;
                source = source == 0 ? ringCapacity - 1 : source - 1;
            }

            copied += n;

            // Read after the slice: a record rewritten while it was copied is counted here.
            const auto begun = writesBegun.load (std::memory_order_acquire);

            if (publishedGeneration.load (std::memory_order_acquire) != start.generation)
            {
                restarted = true;
                break;
            }

            const auto pushed = begun - start.writesDone;
            const auto overwritten = total + pushed > ringCapacity ? total + pushed - ringCapacity : 0;
            valid = total - std::min (total, overwritten);
        }

        if (restarted)
            continue;

        const auto dropped = (size_t) (total - valid);

        if (dropped > 0)
        {
            std::move (out.records.begin() + (std::ptrdiff_t) dropped, out.records.end(), out.records.begin());
            std::move (out.lateral.begin() + (std::ptrdiff_t) dropped, out.lateral.end(), out.lateral.begin());
            std::move (out.vertical.begin() + (std::ptrdiff_t) dropped, out.vertical.end(), out.vertical.begin());
            out.records.resize ((size_t) valid);
            out.lateral.resize ((size_t) valid);
            out.vertical.resize ((size_t) valid);
        }

        out.fill = valid;
        out.rate = rate;
        out.rpm = start.rpm;
        out.prepared = 0;

        if (start.followsHost)
        {
            out.lastPosition = start.lastPosition;
        }
        else
        {
            if (valid != 0)
            {
                const auto shift = radiusOffset.load (std::memory_order_relaxed) - out.records[0].centre;

                for (size_t i = 0; i < (size_t) valid; ++i)
                {
                    auto& r = out.records[i];
                    r.centre += shift;
                    r.wallA += shift;
                    r.wallB += shift;
                }
            }

            out.lastPosition = (std::int64_t) valid - 1;
        }

        return snapshot;
    }

    // the history kept restarting under the copy: hand out an empty one
    out.records.clear();
    out.lateral.clear();
    out.vertical.clear();
    out.fill = 0;
    out.lastPosition = -1;
    out.rate = rate;
    out.rpm = readHeader().rpm;
    out.prepared = 0;
    return snapshot;
}


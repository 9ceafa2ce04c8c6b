#pragma once

#include "dsp/AudioMemory.h"
#include "dsp/ExtremaTracker.h"
#include "engine/groove/GrooveRecord.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

/** The last 18 seconds of the simulated groove, for the groove microscope.

    The groove simulator pushes one record per oversampled sample on the audio thread; the message thread
    takes time-ordered copies with getSnapshot. A ring of 18 s at the highest oversampled rates is several
    hundred megabytes, so the ring exists only while recording is switched on (setRecording, message thread)
    and is released when it is switched off; push does nothing while there is no ring.

    The ring's state is guarded by a spin lock that the audio thread holds only for a few stores per push
    and never waits for: a point that finds it taken (a thread clearing the history or switching the ring
    or the speed) waits in a small queue for the next push. A snapshot never holds it while it copies, so a
    snapshot thread the system stops halfway costs the audio thread no point: it reads where the newest
    record is from a copy published after every change (a sequence lock), then copies the ring newest first
    while the audio thread goes on writing, and after each slice of snapshotSliceRecords looks how many
    records the audio thread has begun to write since. Those overwrote the oldest, which drop from the
    copy, so it is always one contiguous, time-ordered run that ends at the newest record of the moment the
    snapshot began; a restart of the history meanwhile starts the copy again.

    Recording on and off and snapshots need no lock of the caller's: the ring is made and freed,
    and the snapshot sized, outside every lock the audio thread takes, so they may (and should) run
    without the processor's callback lock. Two small locks of their own keep them apart from each other
    and from a re-prepare; the audio thread never takes either. A snapshot holds both while it copies, so
    the ring it reads stays in place: switching recording waits for a copy under way.
*/
class GrooveBuffer
{
public:
    /** Records a snapshot copies between two looks at what the audio thread overwrote meanwhile: one
        block's records at the highest oversampling (32 frames x 8). */
    static constexpr int snapshotSliceRecords = 256;

    /** A time-ordered copy of the groove history handed to the editor (reference-counted). The reader owns
        the copy: it may run the statistics and the end taper on it and displace its walls. */
    class Buffer : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Buffer>;

        enum TrackerIndex
        {
            landSmallest = 0,
            centreDeviationLargest,
            widthSmallest,
            widthLargest,
            wallVelocityLargest,
            numTrackers
        };

        Buffer() noexcept;

        std::vector<GrooveRecord> records; ///< time-ordered; the first `fill` are valid
        std::vector<float> lateral;        ///< one audio value per record
        std::vector<float> vertical;       ///< one audio value per record
        std::int64_t lastPosition = 0;     ///< host position of the newest record, or its index when free-running
        std::uint64_t fill = 0;            ///< number of valid records
        double rate = 0.0;                 ///< records per second
        double rpm = 33.333333333333336;
        ExtremaTracker trackers[numTrackers];
        std::int32_t seed = 0;             ///< seed of the lacquer unevenness for this copy
        std::uint8_t prepared = 0;         ///< set by the reader once it has run its statistics

        /** Hotspots of the copy: smallest land, largest centre deviation, smallest and largest width and
            largest wall velocity, 10 ms trimmed at each end, kept more than one revolution apart. */
        void computeStatistics() noexcept;

        /** Narrows the groove smoothly to zero width over the first and last 10 ms. */
        void taperEnds() noexcept;
    };

    GrooveBuffer();
    ~GrooveBuffer();

    /** Allocates the ring (true) or releases it and the cached snapshot (false). Any thread but the audio
        thread, with or without the processor's lock; the allocation and the free happen outside every lock.
        Switching on empties the history. */
    void setRecording (bool shouldRecord);
    bool isRecording() const noexcept { return recording.load(); }

    /** Oversampled rate of the pushes. A changed rate empties the history and, while recording,
        reallocates the ring (prepare time only; with an unchanged rate nothing is allocated). */
    void setSampleRate (double newRate);

    /** Disc speed; a change empties the history. Allocates nothing. */
    void setRpm (double newRpm) noexcept;

    /** One groove point at a host position (oversampled samples). A position that does not follow the
        previous one, or a change of followsHost, restarts the history. Audio thread; no allocation. */
    void push (double wallA, double wallB, double centre, double lateral, double vertical,
               std::int64_t position, bool followsHost) noexcept;

    /** A time-ordered copy of the history. The cached snapshot object is reused only when no reader
        holds it any more; otherwise a new one is made. Any thread but the audio thread, without the
        processor's lock: it allocates and copies up to hundreds of megabytes. */
    Buffer::Ptr getSnapshot();

    /** Empties the history, at once or (the lock taken) before the next push or snapshot slice. Any thread,
        the audio thread too: it never waits. */
    void clear() noexcept;

    /** Display radius of the free-running playhead (metres); free-running snapshots are rebased to it. */
    void setRadiusOffset (double radius) noexcept { radiusOffset.store (radius, std::memory_order_relaxed); }

    double getHistorySeconds() const noexcept { return seconds; }
    /** Seconds of history held now (filled records / rate). Any thread; no allocation. */
    double getFilledSeconds() const noexcept;
    /** Prepare time and tests only. */
    double getSampleRate() const noexcept { return rate; }

    /** Records the ring holds at the current rate (0 while not recording). */
    std::uint64_t getCapacity() const noexcept;

    /** floor(seconds x rate + 0.5): the ring length for a rate. */
    static std::uint64_t capacityForRate (double rate, double seconds = 18.0) noexcept;

private:
    /** A point that met the lock taken, written by the next push that gets it. */
    struct Pending
    {
        GrooveRecord record;
        float lateral = 0.0f, vertical = 0.0f;
        std::int64_t position = 0;
        bool followsHost = false;
    };

    /** The history's storage. Hundreds of megabytes at the highest rates: it starts as the zeroed memory the
        system hands out, which filling by hand would take seconds to write through, mapped where it is made
        (AudioMemory), so that no push takes a page fault. */
    struct Ring
    {
        explicit Ring (std::uint64_t length);

        AudioMemory::Array<GrooveRecord> records;
        AudioMemory::Array<float> lateral;
        AudioMemory::Array<float> vertical;
        std::uint64_t size = 0; ///< 0 when the system had no memory for it
    };

    /** Where the newest record is, as a snapshot reads it. */
    struct Header
    {
        std::uint64_t generation = 0;
        std::uint64_t writesDone = 0; ///< writesBegun when it was published: every one of them finished
        std::uint64_t fill = 0;
        std::uint64_t writeIndex = 0;
        std::int64_t lastPosition = -1;
        bool followsHost = false;
        double rpm = 0.0;
    };

    void acquire() const noexcept;
    bool tryAcquire() const noexcept;
    void release() const noexcept { lock.exchange (0, std::memory_order_release); }
    /** Spin lock held: publishes the header as the state is now. */
    void publishHeader() noexcept;
    /** Without the spin lock; waits only while its holder is publishing. */
    Header readHeader() const noexcept;
    void emptyLocked() noexcept;
    void pushLocked (const Pending& point) noexcept;
    void takeClearRequest() noexcept;
    void publishFill() noexcept;
    /** Swaps the ring in under the spin lock and hands the old one back, to be freed outside it. */
    std::unique_ptr<Ring> replaceRing (std::unique_ptr<Ring> newRing);

    const double seconds = 18.0;
    double rate = 44100.0;
    double rpm = 33.333333333333336;
    double samplesPerRevolution = 0.0;
    std::atomic<bool> recording { false }; // changed under controlLock

    std::unique_ptr<Ring> ring;       // swapped under the lock, freed outside it
    std::uint64_t capacity = 0;       // ring length, 0 without a ring
    std::uint64_t writeIndex = 0;
    std::uint64_t fill = 0;
    std::int64_t lastPosition = -1;
    std::uint64_t generation = 0;     // bumped on every restart, so a snapshot copying meanwhile sees it
    bool followsHost = false;
    std::atomic<double> radiusOffset { 0.0 };
    std::atomic<double> filledSeconds { 0.0 };
    std::atomic<bool> clearRequested { false }; // fill / rate, for readers that must not wait (the audio thread)
    mutable std::atomic<int> lock { 0 };

    // The header's fields, stored under the spin lock while the sequence is odd, each store releasing: a
    // reader that sees one also sees the sequence changed.
    std::atomic<std::uint64_t> headerSequence { 0 };
    std::atomic<std::uint64_t> publishedGeneration { 0 }, publishedWrites { 0 }, publishedFill { 0 }, publishedWriteIndex { 0 };
    std::atomic<std::int64_t> publishedLastPosition { -1 };
    std::atomic<bool> publishedFollowsHost { false };
    std::atomic<double> publishedRpm { 33.333333333333336 };
    // Records ever written to a ring, each counted before its values are stored (they release): a snapshot
    // that read any value of a record being rewritten finds it counted.
    std::atomic<std::uint64_t> writesBegun { 0 };
    std::array<Pending, 2048> pending {}; // audio thread only
    int pendingCount = 0;

    // Never taken by the audio thread, nor held while the ring is made for recording: controlLock orders
    // switching recording and changing the rate, and keeps the ring and the rate as they are while a
    // snapshot copies; snapshotLock, taken before it, guards the cached snapshot.
    std::mutex controlLock;
    std::mutex snapshotLock;
    Buffer::Ptr snapshot;

    JUCE_DECLARE_NON_COPYABLE (GrooveBuffer)
};

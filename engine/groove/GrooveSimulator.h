#pragma once

#include "dsp/AudioMemory.h"
#include "dsp/Biquad.h"
#include "dsp/DelayLine.h"
#include "dsp/MovingSum.h"
#include "dsp/OnePole.h"
#include "dsp/SlidingMax.h"
#include "dsp/SlidingMin.h"
#include "dsp/StereoBiquad.h"
#include "dsp/StereoBlock.h"
#include "dsp/StereoDelayLine.h"
#include "dsp/StereoOnePole.h"
#include "dsp/SwitchRamp.h"
#include "engine/groove/CutterFeedbackModel.h"
#include "engine/groove/GrooveBuffer.h"
#include "engine/groove/GrooveMeasurements.h"
#include "engine/groove/SlotCursor.h"
#include "engine/playback/PickupModel.h"
#include "engine/playback/StylusTracker.h"
#include "disc/CoarseSlot.h"
#include "disc/SidePlanner.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

/** The cut-and-playback model of the lathe engine, at the engine's oversampled rate R.

    From the limited stereo signal it derives the groove a 45/45 cutter would cut (lateral and vertical
    displacement, half width, the radius of the groove centre and the radial positions of the two walls),
    then plays it back through the stylus tracker and, for the playback pickups, the PickupModel and a RIAA
    decoder per channel; for "Lathe: Input" and "Lathe: Feedbk" the output is the delayed input or the
    cutter feedback, with a 50 ms crossfade between the two paths. Alongside it runs the measurements
    (meters, drive, thermal model and circuit breaker, distortion), feeds the groove history for the
    microscope and learns the cut signal into the active disc side's SidePlanner.

    Timeline modes: 0 follows the host (radius from the side's coarse model or the fixed pitch, silence while
    the transport stops); 1 runs free from a restart (radii are offsets from the restart point, played back
    at discPositionRadius).

    Threads: process and recordInput on the audio thread; they allocate nothing (seek neither: its scratch
    space is sized in prepare). prepare, reset, the setters, setSideCount and eraseSide run between blocks on
    the audio thread or while it does not run; prepare, setSpeed's lengths and setSideCount allocate, so
    never on the audio thread; exchangeSidePlanner, removeSidePlanner and takeDiscFrom allocate and free
    nothing, for the audio thread's part of a change made elsewhere. The groove history's requests and
    getGrooveSnapshot run on any other thread: the groove history has locks of its own.
    Lengths in metres (radii from the disc centre, decreasing along a side), velocities in m/s.
*/
class GrooveSimulator
{
public:
    GrooveSimulator();
    ~GrooveSimulator();

    /** Designs every filter and sizes every window for the oversampled rate R (Hz); sets the planners'
        rate. Does not clear signal state. Allocates. */
    void prepare (double sampleRate, std::int32_t seed);

    /** Clears all running state and rebuilds the groove histories (free-running restart, or a seek at
        the last host position). No allocation. */
    void reset() noexcept;

    /** The monitor crossfade jumps to the path the pickup type selects, without touching the signal
        state (before the first block after a reset, so a pickup chosen then plays from the start). */
    void settleSwitches() noexcept;

    /** Replaces the block by the played-back signal. samplePosition: the oversampled host position minus
        the limiters' latency. Audio thread; no allocation. */
    void process (StereoBlock& block, std::int64_t samplePosition, bool isPlaying) noexcept;

    /** Feeds the active side's planner with the cut signal (host mode, transport playing, before the
        limiters). Audio thread. */
    void recordInput (const StereoBlock& block, std::int64_t samplePosition) noexcept;
    /** The same into another engine's planner, for at most samplesLeft samples (counted down): this engine
        measures what was on its way through it when the other took the disc over. Audio thread. */
    void recordInputInto (SidePlanner& planner, const StereoBlock& block, std::int64_t samplePosition,
                          std::int64_t& samplesLeft) noexcept;
    /** Samples this stage lets go by before it measures, after a start: those on their way to it (its input's
        latency) and those the measurements take to settle. */
    std::int32_t getSamplesBeforeMeasuring() const noexcept { return settleSamples + warmupSamples; }

    /** Rebuilds the groove histories at a host position from the active side's coarse model. No
        allocation. */
    void seek (std::int64_t samplePosition) noexcept;

    /** Restarts the free-running groove. */
    void resetGroove() noexcept;

    /** Playback path (PickupType 0 to 4) and the RIAA decoders' tolerances drawn from seed. */
    void setPickupType (std::int32_t type, std::int32_t seed, double sampleRate) noexcept;

    /** 0 host timeline, 1 free-running; unchanged does nothing. */
    void setMode (std::int32_t newMode) noexcept;

    /** Groove pitch in metres per revolution, 0 for variable pitch. */
    void setFixedPitch (double metresPerRevolution) noexcept;

    /** Radius (m) at which the free-running groove is played and shown. */
    void setDiscPositionRadius (double radius) noexcept;

    /** Forwards the side's timeline to the active planner; a changed rpm or lookahead re-prepares and
        resets (allocates: never on the audio thread). */
    void setTimeline (std::int64_t begin, std::int64_t end, double newRpm, double newLookaheadRevolutions, double sampleRate);

    /** Reference-level gain (linear, > 0), the cutter velocity of 0 dB (m/s, > 0) and the pitch-system
        trims (lateral, vertical). Non-positive or non-finite values are ignored. */
    void setCalibration (double referenceGain, double velocityAt0dB, std::pair<double, double> trims) noexcept;

    /** Latency counts set by the engine: frames to ignore before recording, extra frames to skip before
        the history feed. */
    void setLatencyCounts (std::int32_t settle, std::int32_t pushExtra) noexcept;

    /** Speed (rpm) and look-ahead (revolutions) for the next prepare, which sizes the look-ahead by them;
        nothing is resized here (a new engine, before its prepare). */
    void setSpeed (double newRpm, double newLookaheadRevolutions) noexcept;

    /** Room for n planners, so that exchangeSidePlanner can append without allocating. Allocates. */
    void reserveSides (std::int32_t n);

    /** Puts `planner` (made and configured elsewhere) in place of planner i, which `planner` then holds, and
        continues the feed in the new one (SidePlanner::takeFeedFrom); i == getSideCount() appends it within
        the reserved room. Allocates and frees nothing. */
    void exchangeSidePlanner (std::int32_t i, std::unique_ptr<SidePlanner>& planner) noexcept;

    /** Takes planner i out (while at least two exist) into `removed`, which the caller frees; later sides move
        down. Allocates and frees nothing. */
    void removeSidePlanner (std::int32_t i, std::unique_ptr<SidePlanner>& removed) noexcept;

    /** Takes other's planners and active side (other gets this one's), at this simulator's rate: the disc
        moving into a new engine. With otherMeasuresOn the other still feeds them (recordInputInto), at its
        rate, until adoptDisc: what was on its way through it, and for as long as this one's measurements take
        to settle; meanwhile this one feeds nothing, and then goes on from there with no warm-up. Allocates and
        frees nothing. */
    void takeDiscFrom (GrooveSimulator& other, bool otherMeasuresOn = false) noexcept;

    /** The other simulator measured what it had on its way: the planners' feed takes this rate, the active
        one's slot under way going on, and this one feeds them from here. Audio thread. */
    void adoptDisc() noexcept;

    /** Number of disc sides (at least 1); new planners get the current rate. Allocates. */
    void setSideCount (std::int32_t n);
    std::int32_t getSideCount() const noexcept { return (std::int32_t) sidePlanners.size(); }

    /** Destroys planner i when at least two exist. */
    void eraseSide (std::int32_t i);

    /** Planner i, the active one for -1, nullptr for any other index. */
    SidePlanner* getSidePlanner (std::int32_t i) const noexcept;

    bool hasFixedPitch() const noexcept { return fixedPitch != 0.0; }
    bool hasVariablePitch() const noexcept { return fixedPitch == 0.0; }

    /** What is asked of the groove history: recording (an editor shows the lathe page), frozen (the
        microscope shows a copy: nothing more is pushed, the history stays for a snapshot) or released (no
        editor: the ring goes). */
    enum class GrooveHistoryRequest
    {
        released,
        frozen,
        recording
    };

    /** Takes a request and returns at once, allocating and freeing nothing: pushes stop at once for frozen
        and released, and recording restarts an empty history at once when a ring exists. A ring to be made
        (up to several hundred megabytes, zeroed) or freed waits for applyGrooveHistoryRequest; the result
        says whether such work is due. Any thread but the audio thread. */
    bool requestGrooveHistory (GrooveHistoryRequest request);

    /** What was last asked of the groove history. Any thread but the audio thread. */
    GrooveHistoryRequest getGrooveHistoryRequest();

    /** Makes or frees the ring the latest request needs, outside every lock, and starts recording once a
        ring is there and recording is still asked for; returns when nothing is left to do. A thread that
        may take long: neither the audio thread nor, for a large ring, the message thread. */
    void applyGrooveHistoryRequest();

    /** Whether the audio thread pushes groove points (recording with a ring). Any thread. */
    bool isGrooveHistoryRecording() const noexcept { return grooveBufferEnabled.load(); }

    /** The microscope's copy of the groove history. Any thread but the audio thread, best without the
        processor's lock. */
    GrooveBuffer::Buffer::Ptr getGrooveSnapshot() { return grooveBuffer.getSnapshot(); }
    GrooveBuffer& getGrooveBuffer() noexcept { return grooveBuffer; }

    /** The product sets the pickup parameters directly on this model. */
    PickupModel& getPickupModel() noexcept { return pickupModel; }

    /** Unlatches the circuit breaker (between blocks). */
    void resetBreaker() noexcept { measurements.resetBreaker(); }

    /** Whether the meters that feed no audio run (level meters, correlation, mid/side, peak velocity,
        drive current, the distortion estimates; on by default). Switched on again they restart as after a
        reset; the thermal model and the breaker always run. Between blocks. */
    void setMetersActive (bool active) noexcept;
    bool areMetersActive() const noexcept { return metersActive; }

    //==============================================================================
    // Readings: plain values, a reader may see values from two different blocks.
    double getPreviewFill() const noexcept;
    StereoFrame getMidSideLevel() const noexcept { return measurements.getMidSideLevel(); }
    double getCorrelation() const noexcept { return measurements.getCorrelation(); }
    StereoFrame getPeakLevel() const noexcept { return measurements.getPeakLevel(); }
    StereoFrame getRmsLevel() const noexcept { return measurements.getRmsLevel(); }
    StereoFrame getRmsVelocity() const noexcept { return measurements.getRmsVelocity(); }
    StereoFrame takePeakVelocity() noexcept { return measurements.takePeakVelocity(); }
    StereoFrame getDriveCurrent() const noexcept { return measurements.getDriveCurrent(); }
    /** Minus half the (smoothed) groove width, m. */
    double getGrooveWidth() const noexcept { return grooveWidthY1; }
    /** Current centre-to-centre spacing to the previous revolution, m. */
    double getPitch() const noexcept { return pitch; }
    double getDistortion() const noexcept;
    /** The playback pickup's noise ratio (PickupModel::getNoise); 0 while a lathe monitor plays. */
    double getNoise() const noexcept;
    double getTemperature() const noexcept { return measurements.getTemperature(); }
    bool isBreakerTripped() const noexcept { return measurements.isTripped(); }
    /** Free-running turntable angle in degrees. */
    double getRotationDegrees() const noexcept;
    double getPredictedFill() const noexcept { return mode == 1 ? predictedFill : 0.0; }
    double getPredictedSideSeconds() const noexcept { return mode == 1 ? predictedSideSeconds : 0.0; }
    /** Free-running: samples the groove would have taken from the outer radius to the play position. */
    double getElapsedEstimate() const noexcept;
    /** Current groove radius (host mode) or offset from the restart (free-running), m. */
    double getRadius() const noexcept { return radius; }
    std::int32_t getMode() const noexcept { return mode; }
    std::int32_t getPickupType() const noexcept { return pickupType; }
    std::int64_t getLastPosition() const noexcept { return lastPosition; }
    std::int64_t getFreeRunSamples() const noexcept { return freeRunSamples; }
    /** Frames of the stylus tracker's look-behind (X). */
    std::int32_t getTrackerLatency() const noexcept { return trackerLatency; }
    /** Frames of the lookahead (L). */
    std::int32_t getLookaheadSamples() const noexcept { return lookaheadSamples; }
    /** Frames by which the monitored input is delayed with variable pitch (the playback lookahead). */
    std::uint32_t getLookaheadInputDelayLength() const noexcept { return lookaheadInputDelay.getLength(); }
    /** Latency of process: the stylus tracker's look-behind plus the pickup model's latency (frames). */
    std::uint32_t getLatencySamples() const noexcept { return (std::uint32_t) trackerLatency + pickupModel.getLatency(); }
    double getFixedPitch() const noexcept { return fixedPitch; }

    //==============================================================================
    // Configuration written directly by the engine.
    /** The play head may switch it on the audio thread while the editor's model query reads it. */
    std::atomic<std::int32_t> activeSide { 0 };
    std::int32_t riaaMode = 0;   // 0 Normal, 1 Placement, 2 Velocity
    std::int32_t meterType = 1;  // 0 Digital, 1 Analog
    double ppmGain = 1.0;
    double vuGain = 1.0;
    bool breakerIndication = true;
    bool breakerAction = false;

private:
    /** One revolution of past radii: read the oldest, then store the newest in its place. A new length
        starts from the zeroed memory the system hands out (megabytes at the highest rates), its pages mapped
        there (prefaultPages). */
    struct HistoryRing
    {
        AudioMemory::Array<double> values;
        std::uint32_t length = 0;
        std::uint32_t position = 0;

        void setLength (std::uint32_t n);
        double oldest() const noexcept { return values[position]; }
        void replaceOldest (double x) noexcept
        {
            values[position] = x;
            if (++position == length)
                position = 0;
        }
        std::uint32_t size() const noexcept { return length; }
    };

    /** Entries of a ring that a seek or a groove restart set all at once: entry k is the k-th value the
        ring hands out afterwards. They are written only just before they are read, so that neither costs a
        revolution of writes in one block. */
    struct DeferredEntries
    {
        std::uint32_t total = 0, done = 0;

        void begin (std::uint32_t n) noexcept { total = n; done = 0; }
        bool pending() const noexcept { return done < total; }

        /** Calls write (ahead, k) for the entries that the next n reads take. */
        template <typename Write>
        void write (std::uint32_t n, Write&& writeEntry) noexcept
        {
            const auto count = std::min (n, total - done);
            for (std::uint32_t i = 0; i < count; ++i)
                writeEntry (i, done + i);
            done += count;
        }
    };

    /** Where the deferred ring entries come from: the last seek (slots of the coarse model) or the last
        groove restart (a synthetic previous revolution). */
    struct GrooveRingSource
    {
        bool fromSeek = false;
        // seek: sample positions relative to the side's begin, the slot length and the trims of the seek
        std::int64_t revolutionStart = 0, wallStart = 0, pairsStart = 0;
        std::uint32_t pairZeros = 0;
        double samplesPerSlot = 1.0, lateralTrim = 1.0, verticalTrim = 1.0;
        std::int32_t firstSlot = 0;
        // groove restart: minus half the initial width, the pitch of the synthetic revolution, its length
        double restartHalfWidth = 0.0, restartWidth = 0.0, restartLand = 0.0, restartLength = 0.0;
        // the Catmull-Rom segment last worked out
        std::int32_t curveSlot = 0;
        bool curveValid = false;
        double y1 = 0.0, c1 = 0.0, c2 = 0.0, c3 = 0.0;
        // the slot last read past the seek's own slots
        std::int32_t cachedIndex = 0;
        bool cachedValid = false;
        CoarseSlot cached;

        DeferredEntries radius, innerWall, wallPairs, excursion, monitorInput;
    };

    SidePlanner& activePlanner() const noexcept;
    const CoarseSlot& seekSlotAt (std::int32_t index) noexcept;
    double seekRadiusAt (std::int64_t sample) noexcept;
    void writeDeferredGrooveRings (std::uint32_t frames) noexcept;
    void writeDeferredMonitorInput (std::uint32_t frames) noexcept;
    void writeAllDeferred() noexcept;
    void computeGrooveRadius (StereoBlock& excursion, const double* negHalfWidth, double* radii,
                              std::int64_t samplePosition) noexcept;
    void updateCurrentSlot (const SidePlanner& planner, std::int64_t sideSample) noexcept;
    void updatePredictions (int frames) noexcept;
    void designRiaaDecoders (std::int32_t seed, double rate) noexcept;
    void syncMeasurementConfiguration() noexcept;
    double plannerSamplesPerRevolution (const SidePlanner& planner) const noexcept;

    AudioVector<std::unique_ptr<SidePlanner>> sidePlanners; // swapped between blocks
    std::int32_t seekedSide = -1;
    std::int32_t measuringGoesOnIn = -1; // the side whose new planner took the feed over (exchangeSidePlanner)
    double rpm = 33.333333333333336;
    double lookaheadRevolutions = 0.5;
    std::int32_t mode = 1;
    std::int32_t pickupType = 3;
    double discPositionRadius = 0.1463;
    double fixedPitch = 0.0;
    double sampleRate = 44100.0;
    std::int32_t seed = 0;
    double lateralTrim = 1.0, verticalTrim = 1.0;
    double meterGain = 1.0;
    double excursionScale = 1.1140846016432676e-5;
    std::atomic<bool> grooveBufferEnabled { false }; // switched under historyRequestLock, read by process
    // Orders requests against the thread that makes or frees the ring; never held while it does either, and
    // never taken by the audio thread.
    std::mutex historyRequestLock;
    GrooveHistoryRequest historyRequest = GrooveHistoryRequest::released;
    bool ringChanging = false; // a ring is being made or freed outside the lock
    bool metersActive = true;
    std::int32_t settleSamples = 0, pushSkipExtra = 0;

    CutterFeedbackModel cutterFeedback;
    PickupModel pickupModel;
    StylusTracker stylusTracker;
    GrooveBuffer grooveBuffer;
    GrooveMeasurements measurements;

    // signal path
    StereoBiquad inputHighPass;
    StereoBiquad excursionShaper;
    Biquad riaaDecodeLeft, riaaDecodeRight;
    StereoOnePole velocityDecoder;
    double placementGain = 0.5011872336272722;
    SwitchRamp monitorRamp;
    bool monitorSelected = false;
    StereoDelayLine monitorDelay;
    StereoDelayLine dryDelay, excursionDelay;
    DelayLine halfWidthDelay;
    StereoDelayLine lookaheadInputDelay;

    // groove geometry
    SlidingMin halfWidthMin;
    MovingSum halfWidthAverage;
    StereoDelayLine excursionLookahead;
    StereoDelayLine wallLookahead;
    SlidingMax spacingMax;
    MovingSum spacingAverage;
    DelayLine previousInnerWall;
    HistoryRing radiusHistory;
    double radius = 0.0;
    double pitch = 0.0;
    SlidingMax landMax;
    SlidingMin landMin;
    Biquad pitchSmoother;
    std::int32_t lookaheadFilled = 0, lookaheadSamples = 0;
    std::int32_t revolutionSamples = 0, landWindow = 0, trackerLatency = 0;
    std::int32_t pushSkipCounter = 0;
    double warmupSeconds = 0.3;
    std::int32_t warmupSamples = 0, recordCounter = 0;
    bool feedHeld = false;      // the planners' feed is the engine before's until adoptDisc
    bool feedContinues = false; // the planners were fed up to now: no reset of their feed, no warm-up
    std::int64_t lastPosition = 0;
    bool wasPlaying = false;
    SlotCursor currentSlotCursor;
    std::int32_t currentSlot = -1;
    bool currentSlotIsMarker = false, currentSlotMarkerKnown = false;
    std::int64_t freeRunSamples = 0;
    std::int32_t measureFromRevolution = 1;
    double radiusAtMeasureStart = 0.0, predictedFill = 0.0, predictedSideSeconds = 0.0;
    OnePole::Coefficients grooveWidthFast, grooveWidthSlow;
    double grooveWidthX1 = 0.0, grooveWidthY1 = 0.0;

    // seek scratch, sized in prepare so a seek never allocates; seekSlots stay until the next seek, as the
    // source of the deferred ring entries
    AudioVector<CoarseSlot> seekSlots, landSlots;
    GrooveRingSource ringSource;

    JUCE_DECLARE_NON_COPYABLE (GrooveSimulator)
};

#pragma once

#include "dsp/AudioMemory.h"
#include "dsp/DelayLine.h"
#include "dsp/PolyphaseDecimator.h"
#include "dsp/PolyphaseInterpolator.h"
#include "dsp/StereoBlock.h"
#include "dsp/StereoDelayLine.h"
#include "dsp/SwitchRamp.h"
#include "engine/FadingDelayLine.h"
#include "engine/StageWarmup.h"
#include "engine/groove/GrooveSimulator.h"
#include "engine/groove/SideLevelHistory.h"
#include "engine/limiters/GrooveLimiterStage.h"
#include "engine/limiters/VelocityLimiter.h"
#include "engine/preprocessor/DynamicEllipticalFilter.h"
#include "engine/preprocessor/DynamicHighPass.h"
#include "engine/preprocessor/EllipticalFilter.h"
#include "engine/preprocessor/ExcursionHighPass.h"
#include "engine/preprocessor/PreprocessorKernelDesigner.h"
#include "engine/preprocessor/SafetyLowPass.h"
#include "engine/preprocessor/VelocityLowPass.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

/** The whole signal path of the plug-in: the programme is shaped as a cutting engineer would at the host
    rate (safety low-pass, excursion high-pass, elliptical filter, dynamic filters, velocity low-pass),
    oversampled by F (1, 2, 4 or 8, from Quality and rate), limited so the groove stays cuttable (groove
    limiter stage, velocity limiter), cut and played back (groove simulator), and brought back to the host
    rate.

    Every switchable stage has a 50 ms crossfade against a dry path delayed by exactly that stage's latency,
    so the latency reported to the host (getLatencySamples) depends only on the rate, the factor and the
    stages' block lengths, never on which switches are on.

    Life cycle: construction designs the six oversampler pairs; prepare (rate, seed) chooses F, prepares
    every stage and sizes every delay (allocates; under the product's model lock); reset clears signal
    state; processBlock runs on the audio thread for 1 to 32 frames and allocates nothing, takes no lock and
    does no I/O. The parameter setters take no lock either; those that only move values (switches, limits,
    times, calibration, pickup type, designs) allocate nothing, so the product may call them from the audio
    thread between blocks; the elliptical and velocity low-pass kernels they ask for are designed on a
    thread of the engine's own and take effect a few milliseconds later (offline: at the next block). Non-
    finite input samples are taken as silence.
*/
class LatheEngine : public AudioMemory::Object // the audio thread writes the object itself block by block
{
public:
    static constexpr int numOversamplerPairs = 6;
    /** Disc sides the engine keeps room for, so that sides come and go between blocks without allocating. */
    static constexpr int maxSideCount = 16;

    enum Quality
    {
        qualityEco = 0,
        qualityPrecise = 1,
        qualityInsane = 2
    };

    LatheEngine();
    ~LatheEngine();

    LatheEngine (const LatheEngine&) = delete;
    LatheEngine& operator= (const LatheEngine&) = delete;

    //==============================================================================================
    /** Base (host) rate in Hz and the instance seed. Chooses F and its resampler pair, prepares every stage
        at its rate, computes every latency and sizes every ramp and delay from them. Allocates. */
    void prepare (double baseRate, std::int32_t seed);

    /** Clears every signal state, puts every ramp at its end state and restarts the 0.5 ms input fade.

        After prepare or reset, the setters called before the next block set where the engine starts:
        that block begins with every switch ramp, the gain compensation and the delays that follow the
        pickup type at the targets the setters left (a stage that is on has been fed its silent history
        together with its dry path, so it needs no warm-up), and the output is the steady state from the
        first sample. Changes made while running keep their crossfades. */
    void reset();

    /** 0 Eco, 1 Precise, 2 Insane; the oversampling follows at the next prepare. Other values are kept
        but change nothing at prepare. */
    void setQuality (std::int32_t quality) noexcept;
    std::int32_t getQuality() const noexcept { return quality; }
    /** The seed of the last prepare. */
    std::int32_t getSeed() const noexcept { return seed; }

    /** Total latency in base-rate samples; the same for every combination of switches. */
    std::uint32_t getLatencySamples() const noexcept;

    /** One block of 1 to 32 frames, in place. position: host sample of the first frame (advanced by the
        caller only while isPlaying); isNonRealtime: offline rendering. Audio thread. */
    void processBlock (StereoBlock& block, std::int64_t position, bool isPlaying, bool isNonRealtime) noexcept;

    /** Brings the delays that follow the pickup type, the lathe switch and the pitch mode (the gain
        compensation values and the bypass look-ahead) to their lengths, crossfading to the new length so
        that nothing clicks. No allocation. */
    void updateDelays() noexcept;

    //==============================================================================================
    // Parameter setters (frequencies are fractions of the base rate; see each stage for its units).

    void setSafetyFilterActive (bool active) noexcept { safetyRamp.setOff (! active); }
    void setProcessorActive (bool active) noexcept;
    void setHighPass (bool active, double normalisedFrequency, std::int32_t slopeIndex) noexcept;
    void setHighPassDynamic (bool dynamic) noexcept { highPassDynamic = dynamic; }
    void setEllipticalFilter (bool active, double normalisedFrequency, std::int32_t slopeIndex) noexcept;
    void setEllipticalFilterDynamic (bool dynamic) noexcept { ellipticalDynamic = dynamic; }
    void setVelocityLowPass (bool active, double normalisedFrequency, std::int32_t slopeIndex) noexcept;
    void setVelocityLowPassDynamic (bool dynamic) noexcept { velocityLowPass.setDynamic (dynamic); }

    /** Width limit in metres (half-width growth allowed). */
    void setWidthLimit (bool active, double limitMetres) noexcept;
    void setWidthTimes (double attackMs, double releaseMs) noexcept;
    /** Excursion limit in metres. */
    void setExcursionLimit (bool active, double limitMetres) noexcept;
    void setExcursionTimes (double attackMs, double releaseMs) noexcept;
    /** Velocity limit in m/s. */
    void setVelocityLimit (bool active, double limitMetresPerSecond) noexcept;
    void setVelocityTimes (double attackMs, double releaseMs) noexcept;

    void setLatheActive (bool active) noexcept;

    /** g: lathe gain (linear), w: width factor, r: reference level (linear gain of 0 dB), v: cutter velocity
        of 0 dB in m/s, trims: (lateral, vertical) preview trims as linear gains. */
    void setCalibration (double g, double w, double r, double v, std::pair<double, double> trims) noexcept;
    void setLimiterDelta (bool on) noexcept { limiterDelta = on; }
    void setMonitorGainCompensation (bool on) noexcept { monitorGainRamp.setOff (! on); }
    /** On moves toward the dry (input delayed by the latency) signal. */
    void setBypass (bool bypassed) noexcept { bypassRamp.setOff (bypassed); }

    /** PickupType 0-4 with the instance seed and the base rate; the delays that follow it crossfade. */
    void setPickupType (std::int32_t type, std::int32_t seed, double baseRate) noexcept;
    /** On follows the host timeline (mode 0), off runs free (mode 1). */
    void setHostPlayheadSync (bool on) noexcept { groove.setMode (on ? 0 : 1); }
    /** Radius (m) at which the free-running groove is played back and shown. */
    void setFreeRunningRadius (double radius) noexcept { groove.setDiscPositionRadius (radius); }
    /** The active side's timeline in base-rate samples, its speed and look-ahead (revolutions). A changed
        speed or look-ahead prepares the groove simulator again: allocates, so never on the audio thread. */
    void setTimeline (std::int64_t begin, std::int64_t end, double rpm, double lookaheadRevolutions, double baseRate);

    /** Speed (rpm) and look-ahead (revolutions) of a new engine, before its prepare, which sizes everything
        that follows them. Touches no planner. */
    void setSpeed (double rpm, double lookaheadRevolutions) noexcept;
    double getSpeedRpm() const noexcept { return speedRpm; }
    double getLookaheadRevolutions() const noexcept { return speedLookahead; }

    /** The active side's fixed pitch (m per revolution, 0 = variable pitch) where the engine follows it: the
        groove simulator, the limiters and the delays that follow it. The planner's own settings are apart
        (setPlannerSettings). No allocation. */
    void setFixedPitch (double metresPerRevolution) noexcept;

    /** The groove geometry of one side (-1 = the active side); lengths in metres, the fixed pitch in metres
        per revolution (0 = variable pitch). For the active side the fixed pitch also reaches the groove
        simulator and the limiters, and the delays that follow it are brought up to date. */
    struct PlannerSettings
    {
        double outerRadius = 0.146, innerRadius = 0.06, rpm = 33.333333333333336;
        double initialGrooveWidth = 6e-5, minimalGrooveWidth = 3e-5, land = 2e-5;
        double markerPitch = 1e-3, markerLength = 1.0, fixedPitch = 0.0, dynamicLand = 0.0;
        double lookaheadRevolutions = 0.5, latheGain = 1.0, latheWidth = 1.0;
        double excursionScale = 1.1140846016432676e-5;
        std::pair<double, double> trims { 1.0, 1.0 };
    };
    void setPlannerSettings (const PlannerSettings& settings, std::int32_t side);
    /** The settings a planner takes from these. */
    static SidePlanner::Settings toSidePlannerSettings (const PlannerSettings& settings) noexcept;

    /** 0 "Digital", 1 "Analog". */
    void setLevelMeterType (std::int32_t type) noexcept { groove.meterType = type; }
    /** PPM and VU calibration gains (linear). */
    void setMeterCalibration (double ppmGain, double vuGain) noexcept;
    void setPickupDelta (bool on) noexcept { groove.getPickupModel().setDeltaMode (on); }
    void setWearSettings (bool active, double amount) noexcept { groove.getPickupModel().setWearSettings (active, amount); }
    void setDustSettings (bool active, double crackle, double clicks, double gain) noexcept;
    void setNoiseSettings (bool active, double gain) noexcept { groove.getPickupModel().setNoiseSettings (active, gain); }
    /** 0 "Normal", 1 "Placement", 2 "Velocity". */
    void setRiaaDecoderMode (std::int32_t mode) noexcept { groove.riaaMode = mode; }
    void setTrackingAngle (bool automatic, double degrees) noexcept { groove.getPickupModel().setTrackingAngle (automatic, degrees); }
    /** 0 "Off", 1 "Indication", 2 "Action". */
    void setCircuitBreaker (std::int32_t mode) noexcept;

    //==============================================================================================
    // Groove and breaker commands (message thread or under the product's model lock).

    /** The groove history for the microscope (GrooveSimulator::requestGrooveHistory): returns at once; true
        when a ring is to be made or freed by applyGrooveHistoryRequest. Any thread but the audio thread. */
    bool requestGrooveHistory (GrooveSimulator::GrooveHistoryRequest request) { return groove.requestGrooveHistory (request); }
    /** Makes or frees the groove history's ring: a background thread, without the processor's locks. */
    void applyGrooveHistoryRequest() { groove.applyGrooveHistoryRequest(); }
    void clearGrooveHistory() noexcept { groove.getGrooveBuffer().clear(); }
    void resetGroove() noexcept { groove.resetGroove(); }
    /** Unlatches the breaker, lets the coil cool to ambient and clears the simulation. */
    void resetThermalState() noexcept;

    //==============================================================================================
    // Read-outs (plain reads; any thread, values may be a block old).

    /** A copy of the groove history; allocates: not the audio thread, best without the processor's lock. */
    GrooveBuffer::Buffer::Ptr getGrooveSnapshot() { return groove.getGrooveSnapshot(); }
    /** Seconds of groove history recorded for the microscope. */
    double getGrooveHistorySeconds() noexcept { return groove.getGrooveBuffer().getFilledSeconds(); }
    double getRotationDegrees() const noexcept { return groove.getRotationDegrees(); }
    /** The cut-against-played distortion estimate, with the pickup's own while a pickup plays. */
    double getDistortion() const noexcept { return groove.getDistortion(); }
    /** The linear noise ratio of the playback pickup (0 dB = 1: noise as strong as the programme, or noise
        over silence); 0 without a playback pickup or with noise and dust off. */
    double getNoise() const noexcept { return groove.getNoise(); }
    /** The remaining meter values (levels, correlation, drive, temperature, pitch, fill) are the groove
        simulator's readings. */
    const GrooveSimulator& getGrooveSimulator() const noexcept { return groove; }
    GrooveSimulator& getGrooveSimulator() noexcept { return groove; }

    /** With gating on, the meters that feed no audio (the groove simulator's level, correlation, drive
        and distortion meters, the output peak) run only while somebody reads them: for a second after
        each markMetersRead (holdSeconds), restarting as after a reset when they start again. Off (the
        default), they always run. The audio is the same either way. Between blocks. */
    void setMeterGating (bool on, double holdSeconds = 1.0) noexcept
    {
        meterGating = on;
        meterHoldSeconds = holdSeconds;
    }
    bool areMetersRunning() const noexcept { return metersRunning; }
    /** Tells the engine that meter values were read (any thread, lock-free). */
    void markMetersRead() const noexcept { meterReads.fetch_add (1, std::memory_order_relaxed); }

    /** Output peak (left, right) over the last 0.15 s. */
    std::pair<double, double> getOutputPeak() const noexcept { return { outputPeak.left, outputPeak.right }; }
    double getDynamicHighPassState() const noexcept { return dynamicHighPass.getDisplayValue(); }
    double getDynamicEllipticalState() const noexcept { return dynamicElliptical.getDisplayValue(); }
    double getDynamicLowPassState() const noexcept { return velocityLowPass.getDisplayValue(); }
    /** Velocity reading (m/s) and the reduction pair (low band, high band). */
    std::pair<double, std::pair<double, double>> getVelocityLimiterMeters() const noexcept;
    /** Excursion reading (m) and reduction (1 = none) of the limiter in use. */
    std::pair<double, double> getExcursionLimiterMeters() noexcept;
    /** Width reading (m, full width) and reduction. */
    std::pair<double, double> getWidthLimiterMeters() noexcept;

    //==============================================================================================
    // Disc sides: one SideLevelHistory per side, index-aligned with the product's sides.

    /** n sides (at least 1): new planners get the oversampled rate, new histories 3-second slots. Allocates. */
    void setSideCount (std::int32_t n);

    /** Puts a side's planner and level history, made and configured elsewhere, in place of side i's, which
        the two then hold (the feed goes on in the new planner); i == getSideCount() appends them (up to
        maxSideCount). Allocates and frees nothing: the audio thread's part of a side change. */
    void exchangeSide (std::int32_t i, std::unique_ptr<SidePlanner>& planner, SideLevelHistory& history) noexcept;

    /** Takes side i out (while at least two exist) into the two, which the caller frees; later sides move
        down. Allocates and frees nothing. */
    void removeSide (std::int32_t i, std::unique_ptr<SidePlanner>& planner, SideLevelHistory& history) noexcept;

    /** Takes other's disc: its planners (at this engine's rate), level histories and active side; other gets
        this engine's. Allocates and frees nothing: the audio thread's part of an engine swap. With
        otherMeasuresOn, other goes on measuring what was on its way through it into the planners (measureTail)
        until adoptDisc, and this engine measures on from there. */
    void takeDiscFrom (LatheEngine& other, bool otherMeasuresOn = false) noexcept;
    /** See takeDiscFrom. Audio thread, between blocks. */
    void adoptDisc() noexcept { groove.adoptDisc(); }

    /** An engine that handed its disc over measures on into `planner` from the host blocks that follow (the
        part of processBlock up to the lathe stage's input, nothing after it), for getTailSamples counted down
        in samplesLeft: what was on its way to its lathe stage, and as long again as a new engine's measurements
        take to settle. The transport not playing, or not followed, ends it (samplesLeft 0). Audio thread; no
        allocation. */
    void measureTail (StereoBlock block, std::int64_t position, bool isPlaying, SidePlanner& planner,
                      std::int64_t& samplesLeft) noexcept;
    std::int64_t getTailSamples() const noexcept { return groove.getSamplesBeforeMeasuring(); }
    /** Removes side i (planner and level history; later sides move down) while at least two exist. */
    void eraseSide (std::int32_t i);
    /** Side timeline in base-rate samples (side -1 = the active one). Allocates. */
    void setSideTimeline (std::int64_t begin, std::int64_t end, double rpm, double lookaheadRevolutions, double baseRate,
                          std::int32_t side);
    /** (begin, end) in seconds of every side. Allocates: message thread. */
    std::vector<std::pair<double, double>> getSideTimeRanges() const;
    /** (begin, end) in seconds of one side; (0, 0) for a side that does not exist. No allocation. */
    std::pair<double, double> getSideTimeRange (int side) const noexcept;
    int getSideCount() const noexcept { return groove.getSideCount(); }
    /** Clears the active side's planner level store (under its store lock) and its level history. */
    void clearActiveSideLevels() noexcept;
    /** Starts a new measuring pass of the active side's planner (its fed marks). */
    void clearActiveSideFedMarks() noexcept;
    /** Replaces side i's level history by the float blob's slots ("levels_slots_v1"). */
    void loadSideLevels (const juce::MemoryBlock& blob, std::int32_t side) noexcept;
    /** Overall peak and RMS of side i's level history (RMS over the slots whose two mean squares are set). */
    std::pair<double, double> getSideLevelSummary (std::int32_t side) const noexcept;

    /** The level history of side i (the first for a bad index). */
    SideLevelHistory& getSideLevelHistory (std::int32_t index) noexcept;
    int getSideLevelHistoryCount() const noexcept { return (int) sideLevels.size(); }

    //==============================================================================================
    // Figures of the current preparation (for the product, tests and benchmarks).

    int getOversamplingFactor() const noexcept { return (int) factor; }
    double getSampleRate() const noexcept { return baseRate; }
    /** 1 to 6: the resampler pair in use (the last chosen one while F is 1). */
    int getChosenPair() const noexcept { return chosenPair + 1; }
    std::uint32_t getPairTaps (int pair) const noexcept { return pairTaps[(size_t) (pair - 1)]; }
    std::uint32_t getBaseLatency() const noexcept { return baseLatency; }
    std::uint32_t getLimiterLatency() const noexcept { return limiterLatency; }
    std::uint32_t getGrooveSimulatorLatency() const noexcept { return grooveLatency; }
    std::uint32_t getAlignmentDelay() const noexcept { return alignment; }
    std::uint32_t getPreprocessorLatency() const noexcept { return preprocessorLatency; }
    int getSafetyTapCount() const noexcept { return safetyLowPass.getTapCount(); }
    /** The playback look-ahead P in oversampled samples that the bypass path currently follows. */
    std::uint32_t getPlaybackLookahead() const noexcept { return playbackLookahead; }
    std::uint32_t getBypassLookaheadFrames() const noexcept { return bypassLookaheadDelay.getDelay(); }
    std::uint32_t getCompensationDelay() const noexcept { return compensationDelay.getDelay(); }
    std::int32_t getOutputPeakWindow() const noexcept { return outputPeakWindow; }

    const SwitchRamp& getInputFade() const noexcept { return inputFade; }
    const SwitchRamp& getBypassRamp() const noexcept { return bypassRamp; }
    const SwitchRamp& getMonitorGainRamp() const noexcept { return monitorGainRamp; }
    const SwitchRamp& getBaseProcessorRamp() const noexcept { return baseProcessorRamp; }
    const SwitchRamp& getOversampledProcessorRamp() const noexcept { return oversampledProcessorRamp; }

private:
    void chooseOversampling() noexcept;
    void settleAtTargets() noexcept;
    void processPreprocessors (StereoBlock& block) noexcept;
    void processLatheStage (StereoBlock& block, std::int64_t position, bool isPlaying, bool isNonRealtime) noexcept;
    void measureOutputPeak (const StereoBlock& block) noexcept;
    void updateMeterGate (int frames) noexcept;
    bool followsHostTimeline() const noexcept;
    std::uint32_t currentPlaybackLookahead() const noexcept;
    std::uint32_t maximumPlaybackLookahead() const noexcept;
    void resizePickupDelays();

    double latheGain = 1.0;
    double latheWidth = 1.0;
    double gainCompensation = 1.0;
    FadingDelayLine<double> compensationDelay;
    SwitchRamp inputFade;
    SafetyLowPass safetyLowPass;
    SwitchRamp safetyRamp;
    StereoDelayLine safetyDryDelay;
    SwitchRamp monitorGainRamp;
    SwitchRamp baseProcessorRamp;
    SwitchRamp oversampledProcessorRamp;
    StereoDelayLine preprocessorDryDelay;
    StereoDelayLine limiterDryDelay;
    bool limiterDelta = false;
    ExcursionHighPass excursionHighPass;
    SwitchRamp highPassRamp;
    bool highPassDynamic = false;
    DynamicHighPass dynamicHighPass;
    EllipticalFilter sideElliptical;
    DelayLine midAlignDelay, sideDryAlignDelay;
    SwitchRamp ellipticalRamp;
    bool ellipticalDynamic = false;
    DynamicEllipticalFilter dynamicElliptical;
    EllipticalFilter keyElliptical;
    VelocityLowPass velocityLowPass;
    StereoDelayLine velocityLowPassDryDelay;
    SwitchRamp velocityLowPassRamp;
    VelocityLimiter velocityLimiter;
    StereoDelayLine velocityLimiterDryDelay;
    SwitchRamp velocityLimiterRamp;
    GrooveLimiterStage grooveLimiters; // fixed-pitch, excursion and width limiters, DC block, their ramps
    SwitchRamp bypassRamp;
    StereoDelayLine bypassDryDelay;
    FadingDelayLine<StereoFrame> bypassLookaheadDelay;
    GrooveSimulator groove;
    SwitchRamp latheRamp;
    StereoDelayLine latheDryDelay;

    double baseRate = 44100.0;
    double speedRpm = 33.333333333333336, speedLookahead = 0.5;
    std::int32_t quality = qualityPrecise;
    std::int32_t seed = 0;
    std::uint32_t baseLatency = 0;
    std::uint32_t limiterLatency = 0;
    std::uint32_t factor = 4;
    std::array<std::uint32_t, numOversamplerPairs> pairTaps { 173, 345, 51, 689, 101, 23 };
    static constexpr int pairWindowType = 2;
    std::array<PolyphaseInterpolator, numOversamplerPairs> interpolators;
    std::array<PolyphaseDecimator, numOversamplerPairs> decimators;
    int chosenPair = 1;
    StereoDelayLine alignmentDelay;
    StereoFrame outputPeak;
    std::int32_t outputPeakCounter = 0;
    std::int32_t outputPeakWindow = 6615;
    AudioVector<SideLevelHistory> sideLevels;

    // Latency figures of the last prepare.
    std::uint32_t preprocessorLatency = 0;
    std::uint32_t grooveLatency = 0;
    std::uint32_t alignment = 0;
    std::uint32_t playbackLookahead = 0;

    // Last designs handed to the base-rate filters; a setter call that repeats them skips the redesign.
    struct FilterDesign
    {
        double frequency = -1.0;
        std::int32_t slope = -1;

        bool matches (double f, std::int32_t s) const noexcept { return f == frequency && s == slope; }
    };
    FilterDesign highPassDesign, ellipticalDesign, velocityLowPassDesign;
    // While blocks run, the elliptical and velocity low-pass designs are made on this designer's thread
    // and taken in at the start of a later block (offline: the next one); before the first block after
    // prepare or reset they are made at once.
    PreprocessorKernelDesigner kernelDesigner;

    // Excursion scale last handed out by setCalibration (metres per full scale at 1 kHz).
    double excursionScale = 1.1140846016432676e-5;

    // Stages with a latency wait for valid output before they crossfade in (see StageWarmup).
    StageWarmup baseProcessorWarmup, ellipticalWarmup, velocityLowPassWarmup;
    StageWarmup oversampledProcessorWarmup, velocityLimiterWarmup, latheWarmup;

    // Set by prepare and reset: the next block starts with everything at its target (settleAtTargets).
    bool settlePending = true;

    // Meter gating: reads counted on any thread, frames left of the running time of the meters.
    bool meterGating = false;
    double meterHoldSeconds = 1.0;
    mutable std::atomic<std::uint32_t> meterReads { 0 };
    std::int64_t meterFramesLeft = 0;
    bool metersRunning = true;
};

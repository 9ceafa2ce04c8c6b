#pragma once

#include "dsp/DelayLine.h"
#include "dsp/PolyphaseDecimator.h"
#include "dsp/PolyphaseInterpolator.h"
#include "dsp/StereoBlock.h"
#include "dsp/StereoDelayLine.h"
#include "dsp/SwitchRamp.h"
#include "engine/FadingDelayLine.h"
#include "engine/StageWarmup.h"
#include "engine/groove/SideLevelHistory.h"
#include "engine/limiters/GrooveLimiterStage.h"
#include "engine/limiters/VelocityLimiter.h"
#include "engine/preprocessor/DynamicEllipticalFilter.h"
#include "engine/preprocessor/DynamicHighPass.h"
#include "engine/preprocessor/EllipticalFilter.h"
#include "engine/preprocessor/ExcursionHighPass.h"
#include "engine/preprocessor/SafetyLowPass.h"
#include "engine/preprocessor/VelocityLowPass.h"

#include <array>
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
    thread between blocks. Non-finite input samples are taken as silence.
*/
class LatheEngine
{
public:
    static constexpr int numOversamplerPairs = 6;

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

    /** Clears every signal state, puts every ramp at its end state and restarts the 0.5 ms input fade. */
    void reset();

    /** 0 Eco, 1 Precise, 2 Insane; the oversampling follows at the next prepare. Other values are kept
        but change nothing at prepare. */
    void setQuality (std::int32_t quality) noexcept;
    std::int32_t getQuality() const noexcept { return quality; }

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

    //==============================================================================================
    // Read-outs (plain reads; any thread, values may be a block old).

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
    void processPreprocessors (StereoBlock& block) noexcept;
    void processLatheStage (StereoBlock& block, std::int64_t position, bool isPlaying, bool isNonRealtime) noexcept;
    void measureOutputPeak (const StereoBlock& block) noexcept;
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
    SwitchRamp latheRamp;
    StereoDelayLine latheDryDelay;

    double baseRate = 44100.0;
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
    std::vector<SideLevelHistory> sideLevels;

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

    // Excursion scale last handed out by setCalibration (metres per full scale at 1 kHz).
    double excursionScale = 1.1140846016432676e-5;
    double fixedPitch = 0.0;
    bool hostTimeline = false;

    // Stages with a latency wait for valid output before they crossfade in (see StageWarmup).
    StageWarmup baseProcessorWarmup, ellipticalWarmup, velocityLowPassWarmup;
    StageWarmup oversampledProcessorWarmup, velocityLimiterWarmup, latheWarmup;
};

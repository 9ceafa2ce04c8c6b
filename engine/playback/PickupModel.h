#pragma once

#include "dsp/Biquad.h"
#include "dsp/HalfbandFilter.h"
#include "dsp/OnePole.h"
#include "dsp/SeededRandom.h"
#include "dsp/StereoBiquad.h"
#include "dsp/StereoBiquadCascade.h"
#include "dsp/StereoBlock.h"
#include "dsp/StereoDelayLine.h"
#include "dsp/SwitchRamp.h"
#include "engine/playback/CartridgeNonlinearity.h"
#include "engine/playback/CartridgeResponse.h"
#include "engine/playback/ClickGenerator.h"
#include "engine/playback/CrackleGenerator.h"
#include "engine/playback/StylusContact.h"
#include "engine/playback/StylusWear.h"
#include "engine/playback/SurfaceNoise.h"
#include "engine/playback/TonearmModel.h"
#include "engine/playback/WowModel.h"

#include <cstdint>
#include <optional>

/** Plays the simulated groove back: per sample, the positions of the two groove walls become a mid/side
    pair of stylus displacements (metres), through

    - the playback defects (wear, dust, wall noise, quantisation, speed variation),
    - the stylus contact filter and a stylus tip traced along each wall on a tonearm at twice the rate,
    - a cartridge nonlinearity and frequency response with per-instance tolerance and coil crosstalk,
    - surface noise,

    for the Hifi, Club and Midfi pickups. It also measures its own weighted distortion, and the power of the
    noise and defects it adds against the programme's, for the meters.

    A pickup change while running fades to the delayed ideal walls over 0.15 s, switches, and fades back.
    Delta mode outputs what the tracing changes (tracing output minus the delayed contact output).

    prepare allocates; everything else, including a pickup or speed change, allocates nothing and may
    run on the audio thread. The output never leaves the finite range: a runaway state is reset.
*/
class PickupModel
{
public:
    PickupModel();

    /** Sizes and designs everything for the model rate in Hz. Allocates. */
    void prepare (double rate);

    /** Clears all signal state; random sequences continue. */
    void reset() noexcept;

    /** Pickup type 2, 3 or 4 (others are ignored), the seed (engine seed + 5) and the model rate.
        Applied at once after a reset or with a new rate, otherwise after a 0.15 s fade. */
    void setPickupType (int32_t type, int32_t seed, double rate) noexcept;

    /** Configures the model for the requested type, then re-designs the filters. */
    void applyPickupType() noexcept;

    /** Re-designs the speed- and type-dependent filters (contact, cartridge response, defects). */
    void updateFilters() noexcept;

    /** Turntable speed in rpm. */
    void setRpm (double rpm) noexcept;

    /** Automatic or manual (degrees, -6 to 6) tracking angle of both tonearms. */
    void setTrackingAngle (bool automatic, double degrees) noexcept;

    /** Delta mode: the output is what the tracing changes instead of the played signal. */
    void setDeltaMode (bool on) noexcept { deltaMode = on; }

    /** The engine's Quality (0 Eco, 1 Precise, 2 Insane); 2 traces the tip with the exact rotation. */
    void setQuality (int32_t quality) noexcept;

    /** The excursion (metres) that the meter treats as reference level; ignored unless positive. */
    void setExcursionScale (double metres) noexcept;

    /** Wear: wall A gets -amount, wall B +amount (amount 0 to 1). */
    void setWearSettings (bool active, double amount) noexcept;

    /** Wall noise, quantisation, speed variation and surface noise, with a linear gain. */
    void setNoiseSettings (bool active, double gain) noexcept;

    /** Crackle and clicks (amounts 0 to 1) with a linear gain. */
    void setDustSettings (bool active, double crackleAmount, double clickAmount, double gain) noexcept;

    /** One sample: wall positions a and b (metres, a below b in a normal groove), groove radius (metres),
        half-width offset d (subtracted from wall A, added to wall B), whether the disc turns. */
    void processSample (double a, double b, double radius, double d, bool isPlaying, double& mid, double& side) noexcept;

    /** n samples as processSample gives them, (mid, side) into out. While no pickup change or fade runs,
        the chain runs stage by stage over each stretch of up to 32 samples; a reset on a non-finite
        output mid-block leaves exactly the state the per-sample path leaves. */
    void processBlock (const double* a, const double* b, const double* radius, const double* d, bool isPlaying,
                       StereoFrame* out, int n) noexcept;

    /** Keeps the histories running for a sample that is not heard. */
    void feedHistory (double a, double b) noexcept;

    /** Frames of delay between the walls passed in and the output, at the model rate. */
    uint32_t getLatency() const noexcept;

    /** 0.5 x the square root of the smoothed weighted distortion power ratio. */
    double getDistortion() const noexcept;

    /** The distortion meter feeds no audio: while nobody reads it, it can be switched off (on by
        default); switched on again, it restarts as after a reset. */
    void setDistortionMeterActive (bool active) noexcept;

    /** The square root of the smoothed noise power ratio: the power of the noise and defect signals added
        (wall noise, quantisation, crackle, clicks, surface noise; not the speed variation, which only moves
        the programme) over the programme's power, weighted, smoothed and faded in as the distortion ratio
        is. At most 1 (0 dB), which silence with noise reads; exactly 0 while noise and dust are off. */
    double getNoise() const noexcept;

    int32_t getCurrentType() const noexcept { return currentType; }
    const TonearmModel& getTonearm (int wall) const noexcept { return tonearms[wall == 0 ? 0 : 1]; }
    const CartridgeResponse& getCartridgeResponse() const noexcept { return cartridgeResponse; }
    bool isTypeChangePending() const noexcept { return typeChangePending; }

    /** Stylus geometry of both tips: minor and major radius (metres); sameRadius uses the minor for both. */
    void setStylusGeometry (double a, double b, bool sameRadius) noexcept;

    /** Largest tip accelerations from the moving mass: a (metres), resonance f (Hz), wall A/B ratio. */
    void setCartridgeMechanics (double a, double f, double ratio) noexcept;

private:
    static constexpr int chunkFrames = 32;

    /** What the stages before the tracing hand on, per sample of a chunk, and their scratch. */
    struct FrontChunk
    {
        double A[chunkFrames], B[chunkFrames], radius[chunkFrames], offset[chunkFrames];
        StereoFrame walls[chunkFrames];     // after the contact filter
        StereoFrame wearPairs[chunkFrames];
        StereoFrame added[chunkFrames];     // what the defects add to the walls
        StereoFrame reference[chunkFrames]; // delayed ideal mid/side
        StereoFrame dust[chunkFrames], noise[chunkFrames], crackles[chunkFrames], clicks[chunkFrames];
    };

    /** What the tracing and the cartridge make of a chunk. */
    struct BackChunk
    {
        StereoFrame traced[chunkFrames], pickup[chunkFrames], surface[chunkFrames], result[chunkFrames];
    };

    /** State of the stages before the tracing that a reset leaves as it is (random sources, event
        countdowns, defect filters, the contact design), kept at the start of each chunk so that a reset
        mid-chunk can bring it to where the per-sample path would have it. */
    struct FrontState
    {
        StylusWear wear[2];
        CrackleGenerator crackle[2];
        ClickGenerator clicks[2];
        SeededRandom wallNoiseRandom;
        StereoBiquad wallNoiseFilter, dustFilter;
        StereoBiquadCascade displacementShaper;
        StylusContact stylusContact;
    };

    void processSteadyChunk (const double* a, const double* b, const double* radius, const double* d, bool isPlaying,
                             StereoFrame* out, int n) noexcept;
    void runFront (const double* a, const double* b, const double* radius, const double* d, bool isPlaying,
                   FrontChunk& front, int n) noexcept;
    void saveFrontState (bool isPlaying) noexcept;
    void restoreFrontState (bool isPlaying) noexcept;

    StereoFrame traceWalls (double a, double b, double radius) noexcept;
    void traceWalls (const StereoFrame* walls, const double* radius, StereoFrame* out, int n) noexcept;
    void pushWalls (double a, double b) noexcept;
    void updateDistortionMeter (StereoFrame reference, StereoFrame pickup, StereoFrame wear) noexcept;
    void updateNoiseMeter (StereoFrame addedMidSide) noexcept;
    void resetNoiseMeter() noexcept;
    StereoFrame runDefectsAndDelay (double& A, double& B, double d, double radius, bool isPlaying, StereoFrame& wearPair) noexcept;
    StereoFrame stepFade (StereoFrame pickup, StereoFrame target) noexcept;
    void designDefectFilters (int32_t type) noexcept;
    void resetDistortionMeter() noexcept;

    // Tracing at twice the rate.
    HalfbandFilter interpolator, decimator;
    StereoFrame heldFrame;
    bool parityDelay = false;
    TonearmModel tonearms[2];

    // Cartridge.
    StereoBiquadCascade preFilter, postFilter;
    StereoBiquadCascade preFilterDesigns[3], postFilterDesigns[3]; // per pickup, made in prepare
    CartridgeNonlinearity nonlinearity[2];
    StylusContact stylusContact;
    CartridgeResponse cartridgeResponse;

    double referenceLevel = 1.1140846016432676e-05;
    StereoDelayLine referenceDelay;
    uint32_t referenceDelayFrames = 0;

    // Distortion meter.
    StereoBiquad errorPowerFilter, signalPowerFilter;
    SwitchRamp distortionFadeIn;
    OnePole distortionSmoother;
    StereoBiquad referenceWeighting, pickupWeighting;
    StereoBiquadCascade referenceAWeighting, pickupAWeighting;
    StereoFrame weightedProgramme; // this sample's programme walls as the distortion meter weighted them
    bool meterResetPending = true;

    // Noise meter: what the defects add (walls, then mid/side), weighted like the programme.
    StereoBiquadCascade noiseAWeighting;
    StereoBiquad noiseWeighting, noisePowerFilter, programmePowerFilter;
    SwitchRamp noiseFadeIn;
    OnePole noiseSmoother;
    bool noiseMeterResetPending = true;

    // Defects; the random sources are made in this order.
    SeededRandom wallNoiseRandom;
    SurfaceNoise surfaceNoise[2];
    StereoBiquad wallNoiseFilter, dustFilter;
    StereoBiquadCascade displacementShaper;
    StereoBiquad surfaceNoiseEmphasis;
    CrackleGenerator crackle[2];
    ClickGenerator clicks[2];
    double dustGain = 1.0;
    bool dustActive = false;
    bool noiseActive = true;
    double noiseGain = 1.0;
    StylusWear wear[2];
    bool wearActive = false;
    WowModel wow;
    double quantisationStep = 1.0000000000000002e-10;
    double quantisedPosition[2] = { 0.0, 0.0 };

    int32_t currentType = 3;
    double sampleRate = 44100.0;
    double rpm = 33.333333333333336;
    int32_t seed = 0;

    SwitchRamp typeFade;
    bool typeChangePending = false;
    int32_t requestedType = 1;
    bool distortionMeterActive = true;
    bool processedSinceReset = false;
    bool prepared = false;

    bool deltaMode = false;

    // Copies made in prepare (copying never takes a seed from the process-wide counter), so keeping the
    // state per chunk reuses their storage.
    std::optional<FrontState> frontState;

    // Stretch buffers, kept here rather than on the audio thread's stack.
    FrontChunk frontChunk;
    BackChunk backChunk;

    // The tonearms' geometry at the start of each chunk: it outlives a reset, so a reset mid-chunk brings it
    // back to where the per-sample path would have it.
    TonearmModel::GeometryState tonearmStates[2] {};

    // One-frame blocks for the ramps, kept here so the audio thread does not clear them per sample.
    StereoBlock fadeDry, fadeWet;
};

#pragma once

#include "dsp/Biquad.h"
#include "dsp/BiquadCascade.h"
#include "dsp/OnePole.h"
#include "dsp/StereoBiquad.h"
#include "dsp/StereoBlock.h"
#include "dsp/StereoOnePole.h"

#include <cstdint>

/** What the feedback coil of the cutter head delivers: the monitor signal through a RIAA recording
    emphasis, a soft saturation acting only on the ultrasonic part, the head's mechanical resonances and
    band limits and a RIAA playback de-emphasis, each with per-instance component tolerances drawn from
    the seed. While the circuit breaker acts, the signal is first held within 30 dB of its own envelope.

    prepare designs (design time); reset and process allocate nothing (audio thread). */
class CutterFeedbackModel
{
public:
    CutterFeedbackModel() = default;

    /** Designs every filter for rate (Hz) with tolerances drawn from seed. */
    void prepare (double sampleRate, std::int32_t seed);

    /** Clears every filter state. */
    void reset() noexcept;

    /** Replaces the stereo monitor block by the feedback signal. */
    void process (StereoBlock& block, bool breakerActing) noexcept;

    /** The breaker limiter: holds the signal within 30 dB above its envelope, in place. */
    void clampToEnvelope (StereoBlock& block) noexcept;

    /** The [7/6] rational soft saturation. */
    static double saturate (double y) noexcept;

    double getDriveGain() const noexcept { return driveGain; }
    double getDrivePoint() const noexcept { return drivePoint; }

private:
    Biquad recordEmphasis[2];
    Biquad playbackDeEmphasis[2];
    BiquadCascade headResponse[2];
    OnePole ultrasonicSplit[2];
    OnePole coilHighPass[2];
    double driveGain = 1.0;
    double drivePoint = 0.0;
    double driveOffset = 0.0;
    StereoBiquad breakerLowShape;
    StereoOnePole envelopeFollower;
    StereoBiquad breakerBoost;
    StereoBiquad breakerCut;
};

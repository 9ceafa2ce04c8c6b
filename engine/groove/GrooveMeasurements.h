#pragma once

#include "dsp/AttackReleaseFollower.h"
#include "dsp/Biquad.h"
#include "dsp/MovingSum.h"
#include "dsp/OnePole.h"
#include "dsp/PeakHoldAverager.h"
#include "dsp/StereoBiquad.h"
#include "dsp/StereoBiquadCascade.h"
#include "dsp/StereoBlock.h"
#include "dsp/StereoMovingSum.h"
#include "dsp/StereoOnePole.h"

/** The measurements of the groove simulator: the lathe level meters (digital peak and RMS, or analog PPM
    and VU), stereo correlation and mid/side levels, the cutter velocity and drive current, the thermal
    model of the cutter head with its virtual circuit breaker, and the distortion estimate comparing the
    cut signal with the played-back one (both A-weighted).

    Everything runs on the audio thread at the simulator's (oversampled) rate; prepare allocates, the
    per-block operations do not. Readings are plain values; a reader on another thread may see values
    from two different blocks.
*/
class GrooveMeasurements
{
public:
    static constexpr double meterFloor = 1e-10;
    static constexpr double ambientTemperature = 25.0;
    static constexpr double overCurrentLimit = 1.5;
    static constexpr double overCurrentSeconds = 3.0;
    static constexpr double tripTemperature = 200.0;
    static constexpr double powerFloor = 2.5e-13;

    GrooveMeasurements() = default;

    /** Designs every filter for rate R (Hz) and sizes the meter windows. Temperature back to ambient. */
    void prepare (double sampleRate);

    /** Clears the drive state, fills the meter windows with the meter floor, clears the followers and the
        distortion filters. The breaker latch and the temperature stay. */
    void reset() noexcept;

    /** Unlatches the breaker, cools the head to ambient, then reset. */
    void resetBreaker() noexcept;

    /** Level meters, correlation and mid/side on one output block. */
    void updateLevelMeters (const StereoBlock& block) noexcept;

    /** Cutter velocity (m/s) per frame of an excursion block (m) into velocities, the held RMS velocity
        into rmsVelocities; with display, also the peak velocity and the drive-current filter (display
        only: the breaker uses the velocities). */
    void measureCutterDrive (const StereoBlock& excursion, StereoBlock& velocities, StereoBlock& rmsVelocities,
                             bool display = true) noexcept;

    /** Restarts the meters that only the editor reads (levels, correlation, mid/side, peak velocity, drive
        current, distortion), for when they run again after a pause. The breaker's state stays. */
    void resetDisplayMeters() noexcept;

    /** Head temperature and breaker from the outputs of measureCutterDrive. */
    void updateThermalAndBreaker (const StereoBlock& rmsVelocities, const StereoBlock& velocities) noexcept;

    /** Distortion estimate: the excursion block against the tracked walls turned back into excursion
        (wallA - negHalfWidth, wallB + negHalfWidth), all in metres. */
    void measureDistortion (const StereoBlock& excursion, const double* wallA, const double* wallB,
                            const double* negHalfWidth) noexcept;

    /** Drive current of a cutter speed (m/s, not negative). */
    static double driveCurrentFromVelocity (double metresPerSecond) noexcept;

    //==============================================================================
    // Configuration (set by the simulator)
    double meterGain = 1.0;
    int meterType = 1; // 0 digital, 1 analog
    double excursionScale = 1.1140846016432676e-5;
    bool breakerIndication = true;
    bool breakerAction = false;

    void setPpmGain (double gain) noexcept { ppmFollower.inputGain = gain; }
    void setVuGain (double gain) noexcept { vuGain = gain; }

    /** While true (latched) with breakerAction, the cutter drive is cut. */
    bool isTripped() const noexcept { return tripped; }
    bool isActing() const noexcept { return tripped && breakerAction; }

    //==============================================================================
    // Readings
    StereoFrame getMidSideLevel() const noexcept { return midSideHold.y1; }
    double getCorrelation() const noexcept;
    StereoFrame getPeakLevel() const noexcept;
    StereoFrame getRmsLevel() const noexcept;
    StereoFrame getRmsVelocity() const noexcept { return rmsVelocity * 1.4142135623730951; }
    /** The peak cutter velocity since the last read; the read restarts it. */
    StereoFrame takePeakVelocity() noexcept;
    StereoFrame getDriveCurrent() const noexcept { return driveCurrent; }
    double getTemperature() const noexcept { return temperature; }
    /** The smoothed error-to-signal power ratio of the cut against the played-back groove. */
    double getDistortionRatio() const noexcept { return distortionSmoother.y1; }

private:
    double sampleRate = 44100.0;

    // level meters
    StereoMovingSum squareSums;
    MovingSum productSum;
    StereoOnePole midSideSmoother;
    StereoOnePole midSideHold;
    PeakHoldAverager digitalPeak;
    StereoOnePole vuFollower;
    double vuGain = 1.0;
    AttackReleaseFollower ppmFollower;

    // drive and thermal
    StereoFrame previousExcursion;
    StereoFrame peakVelocity;
    StereoBiquad velocitySquareFilter;
    OnePole::Coefficients rmsRelease;
    StereoFrame rmsVelocity;
    StereoFrame rmsReleaseX1;
    StereoBiquad driveFilter;
    StereoFrame driveCurrent;
    double coolingRate = 1.0 / (0.4 * 44100.0);
    double heatingRate = 1.0 / (2.0 * 44100.0);
    double heatingGain = 125.0;
    double temperature = ambientTemperature;
    OnePole overCurrentSmoother;
    bool tripped = false;

    // distortion
    StereoBiquadCascade cutWeighting;
    StereoBiquadCascade playWeighting;
    StereoBiquad cutToAudio;
    StereoBiquad playToAudio;
    StereoBiquad errorPowerFilter;
    StereoBiquad signalPowerFilter;
    OnePole distortionSmoother;
};

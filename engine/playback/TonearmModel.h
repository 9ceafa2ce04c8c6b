#pragma once

#include "dsp/AudioMemory.h"
#include "dsp/Biquad.h"
#include "engine/playback/TonearmGeometry.h"

#include <cstdint>
#include <utility>
#include <vector>

/** Traces one groove wall with a stylus tip on a pivoted tonearm.

    Turns the wall's recent positions (metres of lateral displacement) into the position of the tip: the
    tip is a rounded profile of finite length along the groove, sheared by the arm's tracking error at the
    current radius, resting on the highest point of the wall under it; when the wall falls away faster
    than the cartridge can accelerate the tip, the tip flies ballistically until the wall catches up.

    Runs at the tracing rate (twice the pickup model's rate). `prepare` allocates; `process` does not.
    Audio thread; configured under the owner's model lock.
*/
class TonearmModel
{
public:
    TonearmModel() = default;

    /** Sizes the history for the largest contact window at the innermost radius and the slowest speed,
        and sets the tracing rate (Hz) and speed (rpm). Allocates. */
    void prepare (double tracingRate, double rpm);

    /** Clears the wall history, the filter and the contact state. */
    void reset() noexcept;

    /** Turntable speed in rpm (at least 16.666666666666668). */
    void setRpm (double rpm) noexcept;

    /** Automatic (from the arm geometry) or manual tracking angle in degrees, clamped to -6 .. 6. */
    void setTrackingAngle (bool automatic, double degrees) noexcept;

    /** Arm geometry; the profile is rebuilt on the next sample. */
    void setGeometry (const TonearmGeometry& geometry) noexcept;

    /** Rebuilds the tracking error and the tip profile for a radius (metres, already at least 0.048 m)
        when it moved by 0.0001 m or more, or when the geometry changed. */
    void updateGeometry (double radius) noexcept;

    /** Writes one wall sample and returns the tip position (metres). */
    double process (double wallPosition, double radius) noexcept;

    /** Writes one wall sample without tracing (keeps the history running). */
    void push (double wallPosition) noexcept;

    /** What a reset leaves as it is: the radius-dependent geometry and the window worked out from it. */
    struct GeometryState
    {
        double trackingCos, trackingSin, trackingAngle, profileRadius, profileStep;
        double windowStep, windowContactHalfLength, windowScanRadius, windowInverseScan, windowRatio;
        double fallAcceleration, fallVelocityStep, fallPositionStep, fallMaxAcceleration;
        uint32_t profileBuilds;
        int32_t windowHalf, fallSide;
        bool geometryDirty;
    };

    /** Copies the geometry a reset keeps. Allocates nothing. */
    void saveGeometry (GeometryState& state) const noexcept;

    /** Puts a saved geometry back, rebuilding the profile if it was rebuilt since (same bits, since the
        profile follows from the saved radius and the settings, which must not have changed since). */
    void restoreGeometry (const GeometryState& state) noexcept;

    /** Brings the geometry to a radius as process does, without touching the history or the tip. */
    void followRadius (double radius) noexcept;

    /** Number of samples in the wall history (2n + 1). */
    int getRingLength() const noexcept { return ringLength; }

    /** The ring length for a tracing rate: room for the largest contact half length at 0.048 m and
        16.666666666666668 rpm on both sides of the centre. */
    static int ringLengthFor (double tracingRate) noexcept;

    static constexpr double smallestRadius = 0.048;
    static constexpr double slowestRpm = 16.666666666666668;
    static constexpr double largestContactHalfLength = 1.6970562748477143e-05;

    // Tip, written by the pickup model's per-type configuration.
    double scanRadius = 1.8e-05;
    double tipHeight = 1.8e-05;
    double contactHalfLength = 1.2727922061357856e-05;

    /** Largest wall acceleration the tip follows, m/s^2. */
    double maxAcceleration = 1000.0;

    /** 0 for wall A (the lower wall), 1 for wall B. */
    int32_t side = 0;

    /** The engine's Quality: with 2 the tip is turned by the tracking error at the exact current radius. */
    int32_t quality = 1;

    // Read-outs, mainly for tests and the editor.
    double getTrackingAngle() const noexcept { return trackingAngle; }
    double getProfileRadius() const noexcept { return profileRadius; }
    bool isInContact() const noexcept { return inContact; }
    double getSamplesPerRevolution() const noexcept { return samplesPerRevolution; }

private:
    int windowHalfLength (double step) const noexcept;
    int windowHalfLengthFromRatio (double ratio, double step) const noexcept;

    /** t from the window values (lowest entry at index best of 2n + 1): the contact point plus the
        parabolic peak between its neighbours. */
    inline double tipFromValues (const double* values, int best, int n) const noexcept;

    /** The low-pass and the contact or flight of the tip, from the traced position t. */
    inline double followTip (double t) noexcept;

    /** What process does after writing the wall sample. */
    double trace (double radius) noexcept;

    /** Brings the geometry to the radius and returns the window's step along the groove; sets windowHalf. */
    inline double prepareWindow (double radius) noexcept;

    double sampleRate = 88200.0;
    double rpm = 33.333333333333336;
    double samplesPerRevolution = 88200.0 * 60.0 / 33.333333333333336;
    bool autoTrackingAngle = true;

    // Ring of wall positions, one written per call, held twice in a row (entry i also at i + ringLength) so
    // that every window is one contiguous run; 4 spare entries, since the window loop reads past its end.
    AudioVector<double> wallHistory;
    int32_t ringLength = 0;
    int32_t writePosition = 0;

    // The last window half length and what it was worked out from.
    double windowStep = -1.0, windowContactHalfLength = 0.0, windowScanRadius = 0.0, windowInverseScan = 0.0;
    double windowRatio = 0.0; // ceil (contactHalfLength / windowStep)
    int windowHalf = 0;
    AudioVector<double> windowValues; // the traced value of each window entry (4 spare entries)

    // The tip profile, indexed like the ring: lateral shear and tip height of each entry (4 spare entries).
    AudioVector<double> profileShear, profileHeight; // rebuilt on the audio thread as the radius moves
    double profileRadius = 0.0;
    double profileStep = 0.0; // the step along the groove at profileRadius
    uint32_t profileBuilds = 0; // counts profile rebuilds, so that restoreGeometry rebuilds only when needed

    double armLength = 0.22, overhang = 0.01, offsetAngle = 20.0;
    bool geometryDirty = true;
    double trackingCos = 1.0, trackingSin = 0.0, trackingAngle = 0.0;

    // The sample period and the tip's fall per sample, worked out when the rate, the side or the acceleration
    // changes (the same expressions as per sample).
    double period = 1.0 / 88200.0, doublePeriod = 2.0 / 88200.0;
    double fallAcceleration = 0.0, fallVelocityStep = 0.0, fallPositionStep = 0.0;
    double fallMaxAcceleration = -1.0;
    int32_t fallSide = -1;

    double lowPrevious = 0.0, lowPrevious2 = 0.0;
    double flightPosition = 0.0, flightVelocity = 0.0;
    bool inContact = true;
    Biquad lowPass;
};

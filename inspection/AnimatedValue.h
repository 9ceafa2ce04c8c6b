#pragma once

/** One quantity of the microscope's camera or lights that glides to its target frame by frame.

    At 60 frames per second each frame moves the value by the fraction base^20 of its remaining distance
    (0.1216 for base 0.9), by at most maxStep; at other frame rates it moves as far in the same time, so an
    animation looks the same however often frames come.

    Plain data. The microscope's message thread writes the target, user value and settings of a copy; only
    the render thread writes `current` and `snapped`. */
struct AnimatedValue
{
    double maxStep = 0.2;    ///< largest change per frame at 60 frames per second
    double target = 0.0;     ///< value being approached
    double tolerance = 1e-5; ///< distance under which the value snaps to the target
    bool angular = false;    ///< the distance to the target is wrapped into (-pi, pi]
    double rate = rateForBase (0.9);
    double userValue = 0.0;  ///< value last asked for by the user, kept while a forced target is in force
    double current = 0.0;    ///< value used for drawing
    bool snapped = false;    ///< set when the value jumped; cleared by isMoving

    /** -20 x log2 (base): the rate stored for a per-value constant base (0 < base < 1). */
    static double rateForBase (double base) noexcept;

    /** The longest time step one frame may take, in seconds: a frame after a long pause moves no further
        than six frames at 60 per second would. */
    static constexpr double maxFrameSeconds = 0.1;

    /** Sets the three settings of a value and its target. */
    void configure (double newMaxStep, double newTolerance, double base, bool isAngular, double newTarget) noexcept;

    /** Copies everything but `current` and `snapped` from other. */
    void takeSettingsFrom (const AnimatedValue& other) noexcept;

    /** target - current; for an angular value the shortest way round. */
    double distanceToTarget() const noexcept;

    /** One frame: with snap the value jumps to its target (and is marked snapped); otherwise it moves
        towards the target as far as seconds (the time since the previous frame, clamped to
        0..maxFrameSeconds) allows, and lands on it once it is within the tolerance. */
    void advance (double seconds, bool snap) noexcept;

    /** Jumps to the target and marks the value snapped. */
    void snap() noexcept;

    /** True when the value is still away from its target or has just jumped; clears `snapped`. */
    bool isMoving() noexcept;

    float getValue() const noexcept { return (float) current; }
};

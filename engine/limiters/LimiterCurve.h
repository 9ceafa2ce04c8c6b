#pragma once

/** Soft-knee transfer curve shared by the velocity, excursion and width limiters.

    Inputs are relative to the limit (1 stands for the limit). The output follows the input up to the
    threshold (0.708 of the ceiling by default), bends through an odd polynomial knee that joins both
    sides with matching value and slope, reaches the ceiling exactly at kneeEnd (1.235 of the ceiling)
    and is held at the ceiling above. gainFor returns output / input, so a limiter multiplies by it.
    Pure arithmetic; any thread.
*/
class LimiterCurve
{
public:
    /** 10^(-3/20): the knee starts 3 dB under the ceiling. */
    static constexpr double defaultThresholdRatio = 0.7079457843841379;

    /** Width of the knee in units of kneeWidth: f (kneeSpan) = 1 with zero slope. */
    static constexpr double kneeSpan = 1.8046875;

    explicit LimiterCurve (double ceiling = 1.0, double thresholdRatio = defaultThresholdRatio) noexcept;

    /** Sets the ceiling (relative output limit, > 0) and recomputes threshold and knee. */
    void setCeiling (double newCeiling) noexcept;

    /** Gain that maps x onto the curve; exactly 1 below the threshold. */
    double gainFor (double x) const noexcept;

    /** The curve itself: x times gainFor (x). */
    double outputFor (double x) const noexcept { return x * gainFor (x); }

    /** The knee polynomial f (h) = h + c5 h^5 + c7 h^7 + c9 h^9 + c11 h^11. */
    static double knee (double h) noexcept;

    double getCeiling() const noexcept { return ceiling; }
    double getThreshold() const noexcept { return threshold; }
    double getKneeEnd() const noexcept { return kneeEnd; }
    double getKneeWidth() const noexcept { return kneeWidth; }

private:
    double ceiling = 1.0;
    double thresholdRatio = defaultThresholdRatio;
    double threshold = 0.0;
    double kneeEnd = 0.0;
    double kneeWidth = 0.0;
};

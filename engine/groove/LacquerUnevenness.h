#pragma once

#include <cstdint>

/** A smooth once-around unevenness of the lacquer surface, used to displace the groove walls of a
    history snapshot for display. Four seeded points per revolution joined by a periodic cubic Hermite
    curve; the deviation from the mean grows linearly with the radius. Reader thread; plain data. */
class LacquerUnevenness
{
public:
    static constexpr double amplitude = 5e-6;       ///< metres
    static constexpr double referenceRadius = 0.15; ///< metres

    LacquerUnevenness() noexcept = default;

    /** Draws the four points from a seed (sign-extended to the generator's 48-bit state). */
    void reseed (std::int32_t seed) noexcept;

    /** Wall offset (metres) at a radius (metres) and a revolution phase (0 to 1). */
    double offsetAt (double radius, double phase) const noexcept;

    /** Widens the groove where the curve is positive: each wall moves by its own offset times amount. */
    void applyToWalls (double phase, double& wallA, double& wallB, double amount) const noexcept;

    double getPoint (int quarter) const noexcept { return y[quarter & 3]; }
    double getMean() const noexcept { return mean; }

private:
    double y[4] { 0.0, 0.0, 0.0, 0.0 };
    double m[4] { 0.0, 0.0, 0.0, 0.0 };
    double mean = 0.0;
};

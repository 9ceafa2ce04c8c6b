#pragma once

#include "dsp/StereoFrame.h"

/** The nonlinearity of one coil of a moving-magnet cartridge: a quadratic bend of the displacement into a
    smoothly saturating curve, with a slow servo that keeps its mean output at zero.

    process (x) takes and returns metres; gain scales metres to the curve's unit. Audio thread, no
    allocation.
*/
class CartridgeNonlinearity
{
public:
    /** One sample. */
    double process (double x) noexcept;

    /** n frames in place: the left lanes through first, the right lanes through second. */
    static void processPair (CartridgeNonlinearity& first, CartridgeNonlinearity& second, StereoFrame* io, int n) noexcept;

    /** The operating point with which the servo starts (and to which reset returns). */
    double restOperatingPoint() const noexcept;

    /** Sets the operating point to its rest value. */
    void reset() noexcept { operatingPoint = restOperatingPoint(); }

    /** Servo coefficient for a rate in Hz: 2 pi x 5 / rate. */
    void prepare (double rate) noexcept;

    double gain = 1.0;
    double bias = 0.0;
    double servoCoefficient = 0.0;
    double operatingPoint = 0.0;
};

#include "engine/playback/CartridgeNonlinearity.h"

#include <cmath>

namespace
{
    constexpr double curvature = 14.678979967837043; // 12.75 x ln (10) / 2
    constexpr double slope = 23.51630155474819;
    constexpr double outputScale = 0.04252577546176272;
    constexpr double knee = 5.187452781;
    constexpr double kneeValue = 1.0000724063967288;
    constexpr double kneeSlope = 0.0003297531093614757;

    /** Pade-style rational approximation of tanh, continued as a straight line beyond the knee. */
    double saturate (double y) noexcept
    {
        if (y > knee)
            return kneeValue + (y - knee) * kneeSlope;
        if (y < -knee)
            return -kneeValue + (y + knee) * kneeSlope;

        const double y2 = y * y;
        const double y4 = y2 * y2;
        const double y6 = y4 * y2;
        return y * (y6 + 378.0 * y4 + 17325.0 * y2 + 135135.0) / (28.0 * y6 + 3150.0 * y4 + 62370.0 * y2 + 135135.0);
    }
}

void CartridgeNonlinearity::prepare (double rate) noexcept
{
    servoCoefficient = rate > 0.0 ? 6.283185307179586 * 5.0 / rate : 0.0;
}

double CartridgeNonlinearity::process (double x) noexcept
{
    const double u = gain * x;
    const double b = operatingPoint;
    const double y = curvature * (u * u - b * b) + slope * (u - b);
    const double w = outputScale * saturate (y) + bias;

    const double next = operatingPoint + servoCoefficient * w;
    if (std::isfinite (next))
        operatingPoint = next;

    return gain != 0.0 ? w / gain : 0.0;
}

double CartridgeNonlinearity::restOperatingPoint() const noexcept
{
    const double ratio = (outputScale - bias) / (bias + outputScale);
    const double rest = std::sqrt (0.6415695886197617 - std::log10 (ratio) / 12.75) - 0.8009803921568628;
    return std::isfinite (rest) ? rest : 0.0;
}

void CartridgeNonlinearity::processPair (CartridgeNonlinearity& first, CartridgeNonlinearity& second, StereoFrame* io, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        io[i].left = first.process (io[i].left);
        io[i].right = second.process (io[i].right);
    }
}

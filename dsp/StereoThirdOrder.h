#pragma once

#include "dsp/StereoFrame.h"

/** Stereo third-order section, direct form I, feedback stored negated:
    y = b0 x + b1 x1 + b2 x2 + b3 x3 + A1 y1 + A2 y2 + A3 y3 per channel. Its owner writes the
    coefficients. A new section passes through. Allocation-free (audio thread). */
struct StereoThirdOrder
{
    StereoFrame x1, x2, x3;
    StereoFrame y1, y2, y3;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, b3 = 0.0;
    double a0 = 1.0;
    double A1 = 0.0, A2 = 0.0, A3 = 0.0;

    StereoFrame processFrame (StereoFrame x) noexcept
    {
        const auto y = x * b0 + x1 * b1 + x2 * b2 + x3 * b3 + y1 * A1 + y2 * A2 + y3 * A3;
        x3 = x2;
        x2 = x1;
        x1 = x;
        y3 = y2;
        y2 = y1;
        y1 = y;
        return y;
    }

    void reset() noexcept { x1 = x2 = x3 = y1 = y2 = y3 = {}; }
};

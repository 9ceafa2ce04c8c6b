#pragma once

#include "dsp/MonoBlock.h"

/** Mono first-order section: y = b0 x + b1 x1 + A1 y1, the feedback stored negated (A1 = -a1).
    A new section passes the signal through with cleared state. Processing is allocation-free
    (audio thread). */
struct OnePole
{
    double b0 = 1.0, b1 = 0.0, A1 = 0.0;
    double x1 = 0.0, y1 = 0.0;

    /** A coefficient triple held outside a section (shared by several states). */
    struct Coefficients
    {
        double b0 = 1.0, b1 = 0.0, A1 = 0.0;
    };

    double processSample (double x) noexcept
    {
        const auto y = b0 * x + b1 * x1 + A1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }

    /** One sample with coefficients held elsewhere; the state is this section's. */
    double processSampleWith (double x, const Coefficients& c) noexcept
    {
        const auto y = c.b0 * x + c.b1 * x1 + c.A1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }

    /** n samples from in to out (in == out allowed). */
    void processBlock (const double* in, double* out, int n) noexcept;

    /** A block's valid samples in place. */
    void processMonoBlock (MonoBlock& block) noexcept { processBlock (block.samples, block.samples, block.count); }

    /** Peak follower in place: a rise is followed at once, a fall decays through the one-pole. */
    void peakFollowBlock (MonoBlock& block) noexcept;

    void reset() noexcept { x1 = y1 = 0.0; }

    Coefficients getCoefficients() const noexcept { return { b0, b1, A1 }; }

    /** Copies b0, b1, A1; the state stays. */
    void copyCoefficients (const OnePole& other) noexcept
    {
        b0 = other.b0;
        b1 = other.b1;
        A1 = other.A1;
    }
};

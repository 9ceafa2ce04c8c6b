// The integer codes of the render tool's 16-bit output: the dither added before rounding is TPDF of one step
// each way (the difference of two uniform draws), with zero mean.
#include "tools/render/OutputQuantiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    constexpr int samples = 100000;

    /** The 16-bit codes of `samples` samples of a constant x, given in steps of the 16-bit code. */
    std::vector<int> codesOf (OutputQuantiser& quantiser, double x)
    {
        std::vector<float> in ((size_t) samples, (float) (x / 32768.0));
        std::vector<int> out ((size_t) samples);
        quantiser.process (in.data(), out.data(), samples);
        for (auto& code : out)
            code /= 65536; // the file's code sits in the top 16 bits
        return out;
    }
}

TEST (OutputQuantiser, SixteenBitDitherSpreadsAsATriangleOfOneStepEachWay)
{
    // A constant x comes out as round (x + d) with the dither d, so the code is 1 or more exactly when d >= 0.5 - x:
    // a sweep of x reads off how often d >= t. For TPDF on (-1, 1): (1 - t)^2 / 2 for t >= 0, 1 - (1 + t)^2 / 2
    // below, and never beyond one step. (Rectangular of one step each way gives (1 - t) / 2, of half a step
    // 0.5 - t up to 0.5; a Gaussian reaches past one step.)
    struct Point
    {
        double t, share;
    };
    const Point points[] = { { -1.25, 1.0 },      { -1.0, 1.0 },   { -0.75, 0.96875 }, { -0.5, 0.875 }, { -0.25, 0.71875 },
                             { 0.0, 0.5 },        { 0.25, 0.28125 }, { 0.5, 0.125 },   { 0.75, 0.03125 }, { 1.0, 0.0 },
                             { 1.25, 0.0 } };
    OutputQuantiser quantiser (16, true, 12345);
    for (const auto& p : points)
    {
        SCOPED_TRACE (p.t);
        int reached = 0;
        for (const int code : codesOf (quantiser, 0.5 - p.t))
            reached += code >= 1 ? 1 : 0;
        const double share = reached / (double) samples;
        if (p.share == 0.0 || p.share == 1.0)
            EXPECT_EQ (share, p.share) << "the dither never reaches one step";
        else
            EXPECT_NEAR (share, p.share, 0.008); // five standard deviations of the count
    }
}

TEST (OutputQuantiser, SixteenBitDitherHasZeroMeanAndThePowerOfTwoUniformDraws)
{
    // The error code - x of TPDF dither and rounding has mean 0 and mean square 1/6 (two uniform draws of
    // variance 1/12) + 1/12 (the rounding) = 1/4 at every x: neither its mean nor its power follows the signal.
    // Without dither the error is the rounding's alone: a fixed value per x.
    OutputQuantiser dithered (16, true, 777), rounded (16, false, 777);
    for (const double x : { 0.0, 0.25, 0.5, 0.75, -3.4 })
    {
        SCOPED_TRACE (x);
        double sum = 0.0, squares = 0.0;
        for (const int code : codesOf (dithered, x))
        {
            sum += code - x;
            squares += (code - x) * (code - x);
        }
        EXPECT_NEAR (sum / samples, 0.0, 0.01);
        EXPECT_NEAR (squares / samples, 0.25, 0.01);

        const auto plain = codesOf (rounded, x);
        const int nearest = (int) std::floor (x + 0.5);
        EXPECT_EQ (std::count (plain.begin(), plain.end(), nearest), samples);
    }
}

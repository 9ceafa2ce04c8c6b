/*
 * Pins the kernel lengths, look-ahead and latencies for six sample rates, so a change that would
 * shift the delay of the chain shows up. Each length is checked through its static function where
 * there is one, and again on a prepared object.
 */
#include "engine/preprocessor/DynamicHighPass.h"
#include "engine/preprocessor/EllipticalFilter.h"
#include "engine/preprocessor/SafetyLowPass.h"
#include "engine/preprocessor/VelocityLowPass.h"
#include "tests/support/TestSupport.h"

// The block lengths and latencies every preprocessor stage reports, per base rate.
TEST (PreprocessorLatency, TablePerRate)
{
    // T is the safety low-pass tap count, NE and NV the elliptical and velocity kernel lengths, D
    // the look-ahead.
    struct Row { double rate; int T, NE, NV, D; };
    const Row rows[] = {
        { 44100.0, 91, 2304, 96, 221 },  { 48000.0, 97, 2400, 96, 240 },   { 88200.0, 179, 4608, 192, 441 },
        { 96000.0, 193, 4800, 192, 480 }, { 176400.0, 355, 9216, 384, 882 }, { 192000.0, 385, 9600, 384, 960 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.rate);
        EXPECT_EQ (EllipticalFilter::kernelLengthFor (row.rate), row.NE);
        EXPECT_EQ (VelocityLowPass::kernelLengthFor (row.rate), row.NV);
        EXPECT_EQ (DynamicHighPass::lookaheadFor (row.rate), row.D);

        EllipticalFilter elliptical;
        elliptical.prepare (row.rate);
        EXPECT_EQ (elliptical.getKernelLength(), row.NE);
        // A block-convolved stage delays by one and a half kernels: 2304 + 1152 = 3456 at 44.1
        // kHz.
        EXPECT_EQ (elliptical.getLatencySamples(), row.NE + row.NE / 2);

        VelocityLowPass lowPass;
        lowPass.prepare (row.rate);
        EXPECT_EQ (lowPass.getKernelLength(), row.NV);
        EXPECT_EQ (lowPass.getLatencySamples(), row.NV + row.NV / 2);

        DynamicHighPass dynamic;
        dynamic.prepare (row.rate);
        EXPECT_EQ (dynamic.getLookahead(), row.D);

        SafetyLowPass safety;
        safety.prepare (row.rate);
        EXPECT_EQ (safety.getTapCount(), row.T);
        // Tap counts are odd, so the integer half is the centre tap: 91 / 2 = 45.
        EXPECT_EQ (safety.getLatencySamples(), row.T / 2);
    }
}

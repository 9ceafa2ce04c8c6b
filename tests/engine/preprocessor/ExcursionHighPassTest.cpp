#include "dsp/AnalogPrototypes.h"
#include "dsp/LevelConversion.h"
#include "engine/preprocessor/ExcursionHighPass.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TestSupport.h"

#include <cmath>

namespace
{
    double magnitudeDb (const ExcursionHighPass& hp, double f) { return gainToDecibels (std::abs (hp.responseAt (f))); }
}

TEST (ExcursionHighPass, SlopesSectionsAndCornerGains)
{
    const double rate = 48000.0, corner = 30.0, f = corner / rate;
    struct Case { int index; int sections; double dbAtCorner; int order; };
    const Case cases[] = {
        { 0, 1, -2.7215, 2 },  // s^2 / (s^2 + 1.368 s + 1): 1 / 1.368 at the corner
        { 1, 2, -2.8298, 3 },  // first order (-3.01 dB) times 1 / 0.979
        { 2, 2, -3.0103, 4 },  // Chebyshev II: -3.01 dB at the corner
        { 3, 4, -3.0103, 8 },
        { 4, 6, -3.0103, 12 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        ExcursionHighPass hp;
        hp.prepare (rate);
        hp.design (f, c.index);
        EXPECT_EQ (hp.getSectionCount(), c.sections);
        EXPECT_NEAR (magnitudeDb (hp, f), c.dbAtCorner, 2e-3);
        EXPECT_NEAR (magnitudeDb (hp, 0.25), 0.0, 0.01); // the pass band is flat

        if (c.index < 2)
        {
            // Butterworth-like: the order's 6 dB per octave well under the corner.
            EXPECT_NEAR (magnitudeDb (hp, f / 16) - magnitudeDb (hp, f / 32), 6.0206 * c.order, 0.05);
        }
        else
        {
            // Chebyshev II: the full 60 dB from the stopband edge down.
            const double edge = f / chebyshev2StopbandScale (c.order, 60.0);
            EXPECT_NEAR (magnitudeDb (hp, edge), -60.0, 0.05);
            EXPECT_LE (magnitudeDb (hp, edge / 3.0), -59.9);
        }
    }
}

TEST (ExcursionHighPass, IndexOutsideTheTableChangesNothing)
{
    ExcursionHighPass hp;
    hp.prepare (44100.0);
    hp.design (40.0 / 44100.0, 3);
    const auto before = hp.responseAt (60.0 / 44100.0);
    for (int index : { 5, -1, 100 })
    {
        hp.design (80.0 / 44100.0, index);
        EXPECT_EQ (hp.getSectionCount(), 4);
        EXPECT_EQ (hp.responseAt (60.0 / 44100.0), before);
    }
}

TEST (ExcursionHighPass, RedesignDoesNotAllocate)
{
    ExcursionHighPass hp;
    hp.prepare (44100.0);
    hp.design (20.0 / 44100.0, 0);

    StereoBlock block;
    block.count = 32;
    for (int i = 0; i < 32; ++i)
        block.frames[i] = StereoFrame::broadcast (std::sin (i * 0.1));
    hp.process (block);

    ScopedAllocationCount allocations;
    for (int index : { 4, 1, 3, 0, 2, 4 })
        hp.design (25.0 / 44100.0, index);
    hp.process (block);
    // ASan and TSan replace malloc, so nothing is counted in those builds; the normal build checks it.
    if (! ScopedAllocationCount::isAvailable())
        GTEST_SKIP() << "allocations are not counted under sanitizers";
    EXPECT_EQ (allocations.get(), 0u);
}

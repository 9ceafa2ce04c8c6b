/*
 * Tests a delay line for two groove walls and their radius, in which a wide groove also reshapes
 * samples still waiting in the ring. Each process call overwrites its arguments with the values
 * from getLatency samples earlier, so the tests pass copies or fresh variables and compare outputs
 * that many calls later. The rings' widening loop exists in a baseline and an AVX2 form. Both are
 * held to the bits of a scalar loop, including for NaNs and signed zeros.
 */
#include "engine/playback/StylusTracker.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

TEST (StylusTracker, LatencyIsTheTipWidthAtTheSlowestInnermostGroove)
{
    StylusTracker tracker;
    tracker.setSampleRate (176400.0);
    EXPECT_EQ (tracker.getLatency(), 157u);
    tracker.setSampleRate (88200.0);
    // Half of 157 is 78.5 and a quarter is 39.25, so the expected latencies are whole samples
    // rounded down.
    EXPECT_EQ (tracker.getLatency(), 78u);
    tracker.setSampleRate (44100.0);
    EXPECT_EQ (tracker.getLatency(), 39u);
}

TEST (StylusTracker, NarrowGrooveIsAPureDelayOfWallsAndRadius)
{
    StylusTracker tracker;
    tracker.setSampleRate (88200.0);
    tracker.setRpm (45.0);
    const int delay = static_cast<int> (tracker.getLatency());

    std::vector<double> outA, outB, outR;
    for (int i = 0; i < 400; ++i)
    {
        // Both walls get the same value, so the width is zero and no older sample is widened. That
        // is why exact equality can be asked for below.
        const double x = std::sin (i * 0.05) * 1.0e-5;
        double a = x, b = x, r = 0.12 - i * 1.0e-6;
        tracker.process (a, b, r);
        outA.push_back (a);
        outB.push_back (b);
        outR.push_back (r);
    }

    // The first outputs come from the ring's initial contents, so the comparison starts once the
    // first input has passed through.
    for (int i = delay; i < 400; ++i)
    {
        ASSERT_EQ (outA[(size_t) i], std::sin ((i - delay) * 0.05) * 1.0e-5);
        ASSERT_EQ (outB[(size_t) i], outA[(size_t) i]);
        ASSERT_EQ (outR[(size_t) i], 0.12 - (i - delay) * 1.0e-6);
    }
}

TEST (StylusTracker, RefillPrimesTheRingsWithTheCurrentInput)
{
    StylusTracker tracker;
    tracker.setSampleRate (44100.0);
    tracker.requestRefill();
    double a = -2.0e-5, b = 3.0e-5, r = 0.03;
    // Without the refill this input would appear only after the whole latency. With it, the same
    // call already returns the current values.
    tracker.process (a, b, r);
    EXPECT_EQ (a, -2.0e-5);
    EXPECT_EQ (b, 3.0e-5);
    EXPECT_EQ (r, StylusTracker::minRadius); // the radius floor applies before the refill

    tracker.requestRefill();
    double a2 = 1.0, b2 = 2.0, r2 = 0.01;
    tracker.processDelayOnly (a2, b2, r2);
    EXPECT_EQ (r2, 0.01); // no floor on the plain delay
}

TEST (StylusTracker, AWideGrooveWidensTheOlderSamplesTowardsItsCentre)
{
    StylusTracker tracker;
    tracker.setSampleRate (44100.0);
    tracker.setRpm (33.333333333333336);
    const int delay = static_cast<int> (tracker.getLatency());

    constexpr double halfWidth = 5.0e-5;
    constexpr double radius = 0.1;
    constexpr int wideAt = 100;
    // The half width in samples: 5.0e-5 m times 79380 samples per revolution, over a circumference
    // of 0.6283 m, gives about 6.32. So k is 6, and six older samples are reached.
    const double g = 2.0 * halfWidth * 0.5 * (60.0 / 33.333333333333336 * 44100.0) / (6.283185307179586 * radius);
    const int k = static_cast<int> (std::floor (g));
    ASSERT_GE (k, 3);

    std::vector<double> outA, outB;
    for (int i = 0; i < 300; ++i)
    {
        double a = i == wideAt ? -halfWidth : 0.0;
        double b = i == wideAt ? halfWidth : 0.0;
        double r = radius;
        tracker.process (a, b, r);
        outA.push_back (a);
        outB.push_back (b);
    }

    EXPECT_EQ (outA[(size_t) (wideAt + delay)], -halfWidth);
    for (int j = 1; j <= k; ++j)
    {
        // The widening shrinks linearly with distance. At j = 1 wall A is at about 0.842 of the
        // half width, and at j = 6 about 0.05 of it is left.
        const double expected = -halfWidth * (1.0 - j / g);
        EXPECT_NEAR (outA[(size_t) (wideAt - j + delay)], expected, 1.0e-18) << j;
        EXPECT_NEAR (outB[(size_t) (wideAt - j + delay)], -expected, 1.0e-18) << j;
    }
    // Seven samples back is beyond 6.32, so that entry stays at zero. The sample after the wide
    // one stays zero too, because widening reaches only entries already in the ring.
    EXPECT_EQ (outA[(size_t) (wideAt - k - 1 + delay)], 0.0);
    EXPECT_EQ (outA[(size_t) (wideAt + 1 + delay)], 0.0);
}

TEST (StylusTracker, WideningAtTheSlowestInnermostGrooveStaysInsideTheRing)
{
    // There the widening would span the whole ring; the newest sample must keep its own value.
    StylusTracker tracker;
    tracker.setSampleRate (44100.0);
    tracker.setRpm (10.0);
    const int delay = static_cast<int> (tracker.getLatency());

    std::vector<double> outA;
    for (int i = 0; i < 3 * delay; ++i)
    {
        const bool wide = i % 7 == 0;
        double a = wide ? -1.0e-3 : 1.0e-6 * i;
        double b = wide ? 1.0e-3 : 1.0e-6 * i + 1.0e-4;
        // A radius of zero relies on the floor inside process; the groove length per revolution is
        // a divisor.
        double r = 0.0;
        tracker.process (a, b, r);
        ASSERT_TRUE (std::isfinite (a) && std::isfinite (b));
        // Widened values stop short of the groove centre, and they can only lower wall A or raise
        // wall B, so the walls must never cross.
        ASSERT_LE (a, b);
        outA.push_back (a);
    }
    // Sample 70 is a multiple of 7 and therefore wide. No other wall A value goes below -1.0e-3,
    // so later widening has to leave it as it was.
    EXPECT_EQ (outA[(size_t) (7 * 10 + delay)], -1.0e-3);
}

namespace
{
    // Comparing bits tells +0 from -0 and lets a NaN equal itself, neither of which == on doubles
    // does.
    std::uint64_t bitsOf (double v)
    {
        std::uint64_t b;
        std::memcpy (&b, &v, sizeof b);
        return b;
    }
}

TEST (StylusTracker, WideningGivesThePlainLoopsBitsAcrossTheRingEnd)
{
    // The widening as a plain loop over the delayed samples, one at a time from the newest backwards.
    StylusTracker tracker;
    tracker.setSampleRate (44100.0);
    tracker.setRpm (16.666666666666668);
    // The ring is exactly as long as the latency, so the slot about to be overwritten holds the
    // sample due out.
    const int length = static_cast<int> (tracker.getLatency());
    const double samplesPerRevolution = 60.0 / 16.666666666666668 * 44100.0;
    std::vector<double> ringA ((size_t) length, 0.0), ringB ((size_t) length, 0.0);
    int position = 0;

    std::mt19937 rng (3);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    for (int i = 0; i < 40 * length; ++i)
    {
        // Mostly narrow, often wide enough to reach past the ring's end, now and then a wall jump.
        const double width = unit (rng) < 0.3 ? 1.5e-4 * unit (rng) : 2.0e-6 * unit (rng);
        const double a = 1.0e-5 * std::sin (i * 0.01) - (unit (rng) < 0.01 ? 1.0e-4 : 0.0);
        const double b = a + width;
        const double radius = 0.048 + 0.01 * unit (rng);

        // process overwrites its arguments, and the model below still needs the input values.
        double outA = a, outB = b, outRadius = radius;
        tracker.process (outA, outB, outRadius);

        const auto p = (size_t) position;
        // The oldest entries must be read before the new walls replace them in the same slot.
        const double expectedA = ringA[p], expectedB = ringB[p];
        ringA[p] = a;
        ringB[p] = b;
        position = (position + 1) % length;
        const double halfWidth = std::min (StylusTracker::maxWidth, std::max (0.0, b - a)) * 0.5 * samplesPerRevolution
                                 / (6.283185307179586 * radius);
        // The cap at length - 1 stops the walk before it comes round to the entry just written. A
        // narrow groove of 2.0e-6 at radius 0.048 has a half width of about 0.53 samples, so its
        // count is 0 and nothing changes.
        const int count = (int) std::min (std::floor (halfWidth), (double) (length - 1));
        // position has already moved on, so position - 1 is the newest entry. After a wrap it is
        // -1, and the first step gives length - 2, the entry just before the newest at length - 1.
        for (int j = 1, index = position - 1; j <= count; ++j)
        {
            index = (index - 1 + length) % length;
            // Multiplying by the reciprocal can round differently from j / halfWidth, and the
            // results are compared bit for bit.
            const double t = j * (1.0 / halfWidth);
            ringA[(size_t) index] = std::min (ringA[(size_t) index], a + ((a + b) * 0.5 - a) * t);
            ringB[(size_t) index] = std::max (ringB[(size_t) index], b + ((a + b) * 0.5 - b) * t);
        }

        ASSERT_EQ (bitsOf (outA), bitsOf (expectedA)) << i;
        ASSERT_EQ (bitsOf (outB), bitsOf (expectedB)) << i;
    }
}

TEST (StylusTracker, WideningFormsGiveTheSameBits)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<double> unit (-1.0, 1.0);
    // The AVX2 form joins the list only where stylusRingsHaveAvx2 is true; the baseline is tested
    // on every machine.
    const auto forms = stylusRingsHaveAvx2 ? std::vector { &widenStylusRingsBaseline, &widenStylusRingsAvx2 }
                                           : std::vector { &widenStylusRingsBaseline };

    // An AVX2 register holds four doubles. These counts cover less than one register, whole
    // registers (4 and 8) and remainders of one, two and three entries.
    for (int count : { 1, 2, 3, 4, 5, 7, 8, 13, 26 })
    {
        // Rings with values on both sides of the widened walls, and guard entries that must stay untouched.
        std::vector<double> ringA ((size_t) count + 8), ringB ((size_t) count + 8);
        for (size_t m = 0; m < ringA.size(); ++m)
        {
            ringA[m] = 5.0e-5 * unit (rng);
            ringB[m] = 5.0e-5 * unit (rng);
        }
        const double a = -3.0e-5, b = 4.0e-5, halfWidth = count + 0.37;

        std::vector<double> expectedA = ringA, expectedB = ringB;
        for (int m = 0; m < count; ++m)
        {
            // Entry m lies count - m samples behind the newest, so the last entry moves furthest
            // from the centre. For count 4 and half width 4.37, t falls from about 0.915 at m = 0
            // to 0.229 at m = 3.
            const double t = (count - m) * (1.0 / halfWidth);
            expectedA[(size_t) m + 4] = std::min (expectedA[(size_t) m + 4], a + ((a + b) * 0.5 - a) * t);
            expectedB[(size_t) m + 4] = std::max (expectedB[(size_t) m + 4], b + ((a + b) * 0.5 - b) * t);
        }

        for (auto form : forms)
        {
            std::vector<double> outA = ringA, outB = ringB;
            // Starting at offset 4 leaves four guard entries on each side of the span.
            form (outA.data() + 4, outB.data() + 4, count, count, a, b, (a + b) * 0.5, 1.0 / halfWidth);
            // The loop runs over the whole vector, so a write into the guards fails as well.
            for (size_t m = 0; m < outA.size(); ++m)
            {
                ASSERT_EQ (bitsOf (outA[m]), bitsOf (expectedA[m])) << count << " " << m;
                ASSERT_EQ (bitsOf (outB[m]), bitsOf (expectedB[m])) << count << " " << m;
            }
        }
    }
}

TEST (StylusTracker, WideningFormsKeepTheScalarOperandOrderOnNaNsAndTies)
{
    // Which of two equal values (+0 and -0) or of a value and a NaN the widening keeps depends on the operand
    // order of its min and max: std::min (ring, x) keeps the ring entry unless x is lower, so a NaN entry stays
    // and a NaN x changes nothing. Walls, centre, step and entries drawn from values that make such pairs.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double pool[] = { 0.0, -0.0, 1.0, -1.0, nan };
    const double inverses[] = { 0.0, 0.5, nan };
    std::mt19937 rng (23);
    std::uniform_int_distribution<int> pick (0, 4), pickInverse (0, 2), pickTop (0, 3);
    const auto forms = stylusRingsHaveAvx2 ? std::vector { &widenStylusRingsBaseline, &widenStylusRingsAvx2 }
                                           : std::vector { &widenStylusRingsBaseline };

    for (int round = 0; round < 400; ++round)
    {
        const int count = 1 + round % 11;
        const int jTop = count - pickTop (rng); // t = (jTop - m) x inverse is +0 or -0 at and past jTop when inverse is 0
        const double a = pool[pick (rng)], b = pool[pick (rng)], centre = pool[pick (rng)], inverse = inverses[pickInverse (rng)];
        std::vector<double> ringA ((size_t) count), ringB ((size_t) count);
        for (size_t m = 0; m < ringA.size(); ++m)
        {
            ringA[m] = pool[pick (rng)];
            ringB[m] = pool[pick (rng)];
        }

        std::vector<double> expectedA = ringA, expectedB = ringB;
        for (int m = 0; m < count; ++m)
        {
            // With count 3, jTop 1 and inverse 0, the factors 1, 0 and -1 give t = +0, +0 and -0.
            const double t = (jTop - m) * inverse;
            // A NaN computed here compares false and is never stored, so any NaN left in a ring is
            // an original entry with its own bits.
            expectedA[(size_t) m] = std::min (expectedA[(size_t) m], a + (centre - a) * t);
            expectedB[(size_t) m] = std::max (expectedB[(size_t) m], b + (centre - b) * t);
        }

        for (size_t f = 0; f < forms.size(); ++f)
        {
            std::vector<double> outA = ringA, outB = ringB;
            forms[f] (outA.data(), outB.data(), count, jTop, a, b, centre, inverse);
            for (size_t m = 0; m < outA.size(); ++m)
            {
                ASSERT_EQ (bitsOf (outA[m]), bitsOf (expectedA[m])) << "form " << f << " round " << round << " entry " << m;
                ASSERT_EQ (bitsOf (outB[m]), bitsOf (expectedB[m])) << "form " << f << " round " << round << " entry " << m;
            }
        }
    }
}

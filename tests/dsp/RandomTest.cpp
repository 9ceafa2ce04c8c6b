#include "dsp/SeededRandom.h"
#include "dsp/ToleranceRandom.h"
#include "tests/support/TestSupport.h"

#include <algorithm>

TEST (ToleranceRandom, FirstDrawFromSeedOne)
{
    ToleranceRandom r (1, 0.01);
    const auto v = r.vary (1.0);
    EXPECT_EQ (r.getState(), 25214903928ull);
    EXPECT_NEAR (v, 0.9900016, 1e-7);
}

TEST (ToleranceRandom, DeviationsLieBetweenATenthAndTheWholeTolerance)
{
    ToleranceRandom r (12345, 0.02);
    double lowest = 1.0, highest = 0.0;
    int positive = 0;

    for (int i = 0; i < 20000; ++i)
    {
        const auto deviation = r.vary (5.0) / 5.0 - 1.0;
        lowest = std::min (lowest, std::abs (deviation));
        highest = std::max (highest, std::abs (deviation));
        positive += deviation > 0 ? 1 : 0;
    }

    EXPECT_GE (lowest, 0.1 * 0.02 - 1e-15);
    EXPECT_LE (highest, 0.02 + 1e-15);
    EXPECT_GT (highest, 0.0199);
    EXPECT_NEAR (positive / 20000.0, 0.5, 0.02);

    // The same seed gives the same sequence; the state stays within 48 bits.
    ToleranceRandom a (77, 0.01), b (77, 0.01);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (a.vary (1.0), b.vary (1.0));
    EXPECT_LT (a.getState(), 1ull << 48);
}

TEST (SeededRandom, SeedsFollowConstructionOrder)
{
    // First use in this test process: the first seed is 1 (seeds taken on several threads at once:
    // SeededRandomThreadsTest.cpp).
    SeededRandom first, second;
    EXPECT_EQ (first.getSeed(), 1u);
    EXPECT_EQ (second.getSeed(), 2u);
    EXPECT_EQ (first.getAmount(), 1.0);

    second.init (0.5);
    EXPECT_EQ (second.getSeed(), 3u);
    EXPECT_EQ (second.getAmount(), 0.5);

    // A program that renders once may move the counter to follow its own seed.
    SeededRandom::setCounterBase (6400);
    SeededRandom third, fourth;
    EXPECT_EQ (third.getSeed(), 6401u);
    EXPECT_EQ (fourth.getSeed(), 6402u);
}

TEST (SeededRandom, DrawsAreThe31BitGenerator)
{
    SeededRandom r;
    r.init (1.0);
    // From state 1: (12345 - 1043968403) mod 2^31, the classic 1103515245 x + 12345 step.
    std::uint32_t x = r.getState();
    const auto expected = (std::uint32_t) ((1103515245ull * x + 12345ull) & 0x7fffffffull);
    EXPECT_EQ (r.next(), expected);

    for (int i = 0; i < 1000; ++i)
    {
        const auto u = r.nextUnipolar();
        const auto b = r.nextBipolar();
        EXPECT_GE (u, 0.0);
        EXPECT_LE (u, 1.0);
        EXPECT_GE (b, -1.0);
        EXPECT_LE (b, 1.0);
    }
}

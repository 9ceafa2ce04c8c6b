#include "dsp/AttackReleaseFollower.h"
#include "dsp/ExtremaTracker.h"
#include "dsp/LevelConversion.h"
#include "dsp/PeakHoldAverager.h"
#include "dsp/RectifiedFollower.h"
#include "tests/support/TestSupport.h"

namespace
{
    constexpr double pi = 3.141592653589793;
}

TEST (AttackReleaseFollower, PeakMeterBallistics)
{
    const auto rate = 48000.0;
    AttackReleaseFollower f;
    meterBallisticsPair (f, rate);
    constexpr double scale = 1.1831900404735534;

    // Attack: a one-pole at 50.35 Hz toward 1.183 x the rectified level.
    const auto attackSamples = (int) (0.005 * rate);
    for (int i = 0; i < attackSamples; ++i)
        f.processFrame ({ 1.0, -1.0 });
    const auto expected = scale * (1.0 - std::exp (-2 * pi * 50.34955491676537 * 0.005));
    EXPECT_NEAR (f.getEnvelope().left, expected, 2e-3);
    EXPECT_EQ (f.getEnvelope().left, f.getEnvelope().right);

    // Once the envelope passes the input, the release set takes over and it creeps on toward
    // 1.183 x the input with the release time constant.
    for (int i = 0; i < (int) rate; ++i)
        f.processFrame ({ 1.0, 0.0 });
    const auto releaseTau = 1.0 / (2 * pi * 0.12214500621020366);
    EXPECT_GT (f.getEnvelope().left, 1.0);
    EXPECT_LT (f.getEnvelope().left, scale);

    // Release: 20 dB in 3 s.
    const auto held = f.getEnvelope().left;
    for (int i = 0; i < (int) (3.0 * rate); ++i)
        f.processFrame ({});
    EXPECT_NEAR (gainToDecibels (f.getEnvelope().left / held), -20.0, 0.05);
    EXPECT_NEAR (f.getEnvelope().right / expected, std::exp (-4.0 / releaseTau), 1e-3);

    // A block gives the same envelope as its frames one by one; the block stays unchanged.
    AttackReleaseFollower a, b;
    meterBallisticsPair (a, rate);
    meterBallisticsPair (b, rate);
    StereoBlock block;
    block.count = 32;
    for (int i = 0; i < 32; ++i)
        block.frames[i] = { std::sin (i * 0.3), 0.5 * std::cos (i * 0.2) };
    const auto copy = block;
    a.processBlock (block);
    for (int i = 0; i < 32; ++i)
        b.processFrame (copy.frames[i]);
    EXPECT_EQ (a.getEnvelope(), b.getEnvelope());
    EXPECT_EQ (block.frames[7], copy.frames[7]);

    a.reset();
    EXPECT_EQ (a.getEnvelope(), StereoFrame {});
}

TEST (AttackReleaseFollower, NewFollowerPassesTheRectifiedInput)
{
    AttackReleaseFollower f;
    f.inputGain = 2.0;
    EXPECT_EQ (f.processFrame ({ -0.25, 0.5 }), StereoFrame (0.5, 1.0));
}

TEST (RectifiedFollower, VuBallisticsSettleOnASinesPeakIn300Milliseconds)
{
    const auto rate = 48000.0;
    RectifiedFollower f;
    vuBallistics (f, rate);

    // A step of 1 settles to pi/2 (the sine calibration), 99 % of the way after 0.3 s.
    StereoFrame y;
    for (int i = 0; i < (int) (0.3 * rate); ++i)
        y = f.processFrame ({ 1.0, 1.0 });
    EXPECT_NEAR (y.left / (pi / 2), 0.99, 1e-3);

    // A sine of amplitude 0.5 reads 0.5 on average once settled.
    f.reset();
    double sum = 0.0;
    const int n = (int) rate;
    for (int i = 0; i < 2 * n; ++i)
    {
        const auto v = f.processFrame ({ 0.5 * std::sin (2 * pi * 1000.0 * i / rate), 0.0 }).left;
        if (i >= n)
            sum += v;
    }
    EXPECT_NEAR (sum / n, 0.5, 1e-3);
}

TEST (PeakHoldAverager, HoldsAPeakFor150Milliseconds)
{
    PeakHoldAverager p;
    p.setHoldTime (48000.0);
    EXPECT_EQ (p.getHoldLength(), 7200);

    p.processFrame ({ -1.0, 0.25 });
    for (int i = 1; i < 7200; ++i)
        p.processFrame ({});
    EXPECT_EQ (p.getHeld(), StereoFrame (1.0, 0.25));
    EXPECT_NEAR (p.getMean().left, 1.0, 1e-12);

    p.processFrame ({ 0.1, 0.0 }); // the hold has run out: drop to the current input
    EXPECT_EQ (p.getHeld(), StereoFrame (0.1, 0.0));

    // A new peak in either lane restarts the hold.
    PeakHoldAverager q;
    q.setHoldTime (100.0); // 15 frames
    q.processFrame ({ 1.0, 0.0 });
    for (int i = 0; i < 10; ++i)
        q.processFrame ({});
    q.processFrame ({ 0.0, 0.5 });
    for (int i = 0; i < 13; ++i)
        q.processFrame ({});
    EXPECT_EQ (q.getHeld(), StereoFrame (1.0, 0.5));

    q.reset();
    EXPECT_EQ (q.getHeld(), StereoFrame {});
    EXPECT_EQ (q.getMean(), StereoFrame {});
    EXPECT_EQ (q.getHoldLength(), 15);
}

TEST (ExtremaTracker, KeepsTheThreeBestApartByTheMinimumDistance)
{
    ExtremaTracker t;
    t.add (5, 0, 10);
    t.add (7, 3, 10);
    t.add (6, 20, 10);
    EXPECT_EQ (t.getValue (0), 7.0);
    EXPECT_EQ (t.getPosition (0), 3);
    EXPECT_EQ (t.getValue (1), 6.0);
    EXPECT_EQ (t.getPosition (1), 20);
    EXPECT_FALSE (t.isValid (2));
    EXPECT_EQ (t.getValue (2), 0.0);

    t.add (7, 100, 10); // equal to the best: ignored whatever the position
    EXPECT_EQ (t.getPosition (0), 3);
    t.add (6.5, 25, 10); // better than the second but too near it: replaces it
    EXPECT_EQ (t.getPosition (1), 25);
    EXPECT_FALSE (t.isValid (2));
    t.add (6.8, 8, 10); // too near the best: ignored
    EXPECT_EQ (t.getPosition (1), 25);
    t.add (1, 60, 10);
    EXPECT_EQ (t.getPosition (2), 60);
    t.add (2, 65, 10); // beats the third: takes its place (only the two better ones keep distance)
    EXPECT_EQ (t.getPosition (2), 65);
    t.add (1.5, 90, 10); // worse than the third: ignored
    EXPECT_EQ (t.getValue (2), 2.0);

    double v = 0.0;
    EXPECT_TRUE (t.findValueAt (25, v));
    EXPECT_EQ (v, 6.5);
    EXPECT_FALSE (t.findValueAt (60, v));
    EXPECT_FALSE (t.findValueAt (-1, v));
}

TEST (ExtremaTracker, SmallestModeClearResetAndMirroredMerge)
{
    ExtremaTracker lows (false);
    for (auto [x, p] : { std::pair<double, int> { 3.0, 0 }, { 1.0, 50 }, { 2.0, 100 }, { 0.5, 52 } })
        lows.add (x, p, 5);
    EXPECT_EQ (lows.getValue (0), 0.5);
    EXPECT_EQ (lows.getPosition (0), 52);
    EXPECT_EQ (lows.getValue (1), 2.0); // 1.0 at 50 was dropped as too near the new best
    EXPECT_FALSE (lows.isValid (2));    // and 3.0 fell off the third place before that

    lows.clear();
    EXPECT_FALSE (lows.keepsLargest());
    EXPECT_FALSE (lows.isValid (0));
    lows.reset();
    EXPECT_TRUE (lows.keepsLargest());

    // Merge: the other's smallest values become the largest distances from the reference.
    ExtremaTracker highs;
    highs.add (9.0, 10, 1);
    highs.add (4.0, 40, 1);
    ExtremaTracker other (false);
    other.add (1.0, 70, 1);
    other.add (6.0, 10, 1); // same position as an entry already kept: only the better one stays
    highs.mergeMirrored (other, 10.0); // mirrored: 9 at 70, 4 at 10
    EXPECT_EQ (highs.getValue (0), 9.0);
    EXPECT_EQ (highs.getPosition (0), 10); // ties keep this tracker's entry first
    EXPECT_EQ (highs.getValue (1), 9.0);
    EXPECT_EQ (highs.getPosition (1), 70);
    EXPECT_EQ (highs.getValue (2), 4.0);
    EXPECT_EQ (highs.getPosition (2), 40);
}

/*
 * Checks the filter designs by comparing their digital responses with analog formulas, then checks
 * the code that runs them by comparing block, stereo, cascaded and multiplied-out forms with plain
 * per-sample processing. Frequencies given to the designs are fractions of the sample rate, so 0.5
 * is half the rate. Feedback coefficients A1, A2 and A3 are stored with the sign that makes the
 * denominator 1 - A1 z^-1 - A2 z^-2 - A3 z^-3. Filters carry running state, so the tests copy a
 * filter before processing whenever two runs must start from the same point.
 */
#include "dsp/Biquad.h"
#include "dsp/BiquadCascade.h"
#include "dsp/BiquadDesign.h"
#include "dsp/FrequencyGrid.h"
#include "dsp/LevelConversion.h"
#include "dsp/StereoBiquad.h"
#include "dsp/StereoBiquadCascade.h"
#include "dsp/StereoOnePole.h"
#include "dsp/StereoThirdOrder.h"
#include "tests/support/TestSupport.h"

#include <complex>
#include <functional>

namespace
{
    constexpr double pi = 3.141592653589793;
    using Complex = std::complex<double>;

    // The audio-EQ-cookbook analog prototypes (s normalised to the design frequency). The cookbook's
    // digital designs are their bilinear transforms prewarped at f, so the digital response at f' equals
    // the prototype's at s = j tan (pi f') / tan (pi f).
    struct CookbookCase
    {
        const char* name;
        // All designs share this three-argument form so that one loop can drive them; table
        // entries drop the arguments their filter doesn't take.
        std::function<Biquad (double f, double Q, double gain)> design;
        // Takes A, the square root of the linear gain passed to design. The peak prototype at s =
        // j gives A * A, which is the full gain.
        std::function<Complex (Complex s, double Q, double A)> prototype;
    };

    const std::vector<CookbookCase>& cookbookCases()
    {
        static const std::vector<CookbookCase> cases {
            { "low-pass", [] (double f, double Q, double) { return designLowPassBiquad (f, Q); },
              [] (Complex s, double Q, double) { return 1.0 / (s * s + s / Q + 1.0); } },
            { "high-pass", [] (double f, double Q, double) { return designHighPassBiquad (f, Q); },
              [] (Complex s, double Q, double) { return s * s / (s * s + s / Q + 1.0); } },
            { "peak", [] (double f, double Q, double g) { return designPeakBiquad (f, Q, g); },
              [] (Complex s, double Q, double A) { return (s * s + s * (A / Q) + 1.0) / (s * s + s / (A * Q) + 1.0); } },
            { "low shelf", [] (double f, double Q, double g) { return designLowShelfBiquad (f, Q, g); },
              [] (Complex s, double Q, double A) {
                  // Here s = 0 gives A * A, the full gain, and large s gives 1. At s = j numerator
                  // and denominator have equal magnitude, leaving A, which is half the gain in
                  // decibels.
                  const auto r = std::sqrt (A) / Q;
                  return A * (s * s + r * s + A) / (A * s * s + r * s + 1.0); } },
            { "high shelf", [] (double f, double Q, double g) { return designHighShelfBiquad (f, Q, g); },
              [] (Complex s, double Q, double A) {
                  // The low shelf with s replaced by 1 / s, so the full gain A * A is reached at
                  // large s and unity at s = 0.
                  const auto r = std::sqrt (A) / Q;
                  return A * (A * s * s + r * s + 1.0) / (s * s + r * s + A); } },
            { "Bessel", [] (double f, double, double) { return designBesselLowPassBiquad (f); },
              [] (Complex s, double, double) { return 3.0 / (s * s + 3.0 * s + 3.0); } },
        };
        return cases;
    }

    // Filters x in place in consecutive pieces. The filter and the samples are taken by value, so
    // the caller's filter keeps its starting state and can be reused for the next block size. The
    // last piece may be shorter: 300 samples in blocks of 32 give nine full blocks and one of 12.
    // blockSize must be positive, or the loop never advances.
    std::vector<double> runBlock (Biquad b, std::vector<double> x, int blockSize)
    {
        for (size_t i = 0; i < x.size(); i += (size_t) blockSize)
            b.processBlock (x.data() + i, x.data() + i, (int) std::min ((size_t) blockSize, x.size() - i));
        return x;
    }
}

TEST (BiquadDesign, CookbookLowPassExampleCoefficients)
{
    // With f = 0.25, tan (pi f) is 1 and b0 = 1 / (1 + sqrt (2) + 1) = 0.29289. A1 vanishes
    // because it is proportional to 1 - tan^2, and A2 is negative because feedback terms are
    // added, not subtracted.
    const auto b = designLowPassBiquad (0.25, 0.7071067811865476);
    EXPECT_NEAR (b.b0, 0.2928932188134524, 1e-16);
    EXPECT_NEAR (b.b1, 0.5857864376269049, 1e-16);
    EXPECT_NEAR (b.b2, 0.2928932188134524, 1e-16);
    EXPECT_NEAR (b.A1, 0.0, 3e-16);
    EXPECT_NEAR (b.A2, -0.1715728752538099, 1e-16);
    EXPECT_EQ (b.a0, 1.0);
    EXPECT_EQ (b.x1, 0.0);
}

TEST (BiquadDesign, EveryDesignIsTheBilinearImageOfItsAnalogPrototype)
{
    for (const auto& c : cookbookCases())
    {
        for (double f : { 0.001, 0.02, 0.2, 0.45 })
        {
            for (double gainDb : { -12.0, 6.0 })
            {
                const auto Q = 0.8;
                const auto gain = std::pow (10.0, gainDb / 20.0);
                const auto A = std::sqrt (gain);
                const auto b = c.design (f, Q, gain);

                // Probes far below, around and far above the design frequency, since a wrong
                // prewarp could still agree at f itself, where s is always j.
                for (double fp : { 0.0001, f * 0.5, f, f * 1.7, 0.49 })
                {
                    // The mapping to s only holds below half the rate, where the tangent is
                    // positive and finite. For f = 0.45 the point f * 1.7 = 0.765 is skipped.
                    if (fp >= 0.5)
                        continue;
                    const Complex s { 0.0, std::tan (pi * fp) / std::tan (pi * f) };
                    const auto expected = c.prototype (s, Q, A);
                    const auto actual = b.responseAt (fp);
                    // The tolerance is absolute for responses up to 1 and relative above that, so
                    // boosted filters aren't held to a tighter relative error.
                    EXPECT_LT (std::abs (actual - expected), 1e-9 * std::max (1.0, std::abs (expected)))
                        << c.name << " f " << f << " at " << fp;
                }
            }
        }
    }
}

TEST (BiquadDesign, KnownGainsAtTheDesignFrequency)
{
    const auto f = 0.1;
    // At s = j the high-pass prototype has magnitude Q, so 0.7071 gives -3.01 dB.
    EXPECT_NEAR (gainToDecibels (std::abs (designHighPassBiquad (f, 0.7071067811865476).responseAt (f))), -3.0103, 1e-4);
    EXPECT_NEAR (std::abs (designPeakBiquad (f, 2.0, 4.0).responseAt (f)), 4.0, 1e-12);
    EXPECT_NEAR (std::abs (designLowShelfBiquad (f, 0.7, 4.0).responseAt (0.0)), 4.0, 1e-12);
    // A high shelf only reaches its full gain at half the rate, the image of infinite s; the low
    // shelf does so at 0.
    EXPECT_NEAR (std::abs (designHighShelfBiquad (f, 0.7, 4.0).responseAt (0.5)), 4.0, 1e-9);
    // At s = j the prototype is 3 / (2 + 3j), with magnitude 3 / sqrt (13) = 0.832, or -1.597 dB.
    EXPECT_NEAR (gainToDecibels (std::abs (designBesselLowPassBiquad (f).responseAt (f))), -1.597, 1e-3);
}

TEST (BiquadDesign, FallbacksAtOrAboveHalfTheRate)
{
    struct Case
    {
        const char* name;
        Biquad b;
        double b0;
    };

    for (double f : { 0.5, 0.7 })
    {
        // With the corner at or beyond half the rate, the whole band lies below it. A low-pass
        // then passes everything, a low shelf applies its gain of 3 everywhere, and a high shelf
        // has nothing left to raise. Each case must collapse to a plain gain in b0 with no delayed
        // terms.
        for (const auto& c : { Case { "low-pass", designLowPassBiquad (f, 0.7), 1.0 },
                               Case { "low shelf", designLowShelfBiquad (f, 0.7, 3.0), 3.0 },
                               Case { "high shelf", designHighShelfBiquad (f, 0.7, 3.0), 1.0 },
                               Case { "peak", designPeakBiquad (f, 0.7, 3.0), 1.0 },
                               Case { "Bessel", designBesselLowPassBiquad (f), 1.0 } })
        {
            EXPECT_EQ (c.b.b0, c.b0) << c.name;
            EXPECT_EQ (c.b.b1, 0.0) << c.name;
            EXPECT_EQ (c.b.b2, 0.0) << c.name;
            EXPECT_EQ (c.b.A1, 0.0) << c.name;
            EXPECT_EQ (c.b.A2, 0.0) << c.name;
        }

        const auto hp = designOnePoleHighPass (f);
        EXPECT_EQ (hp.b0, 0.0);
        EXPECT_EQ (hp.b1, 0.0);
        const auto lp = designOnePoleLowPass (f);
        EXPECT_EQ (lp.b0, 1.0);
        EXPECT_EQ (lp.A1, 0.0);
    }

    const auto hp = designHighPassBiquad (0.7, 0.7);
    EXPECT_EQ (hp.b0, 0.0);
    EXPECT_EQ (hp.b1, 0.0);
    EXPECT_EQ (hp.b2, 0.0);
    // At exactly 0.5 the high-pass is held to a vanishing response within rounding, not to
    // coefficients that are exactly zero as at 0.7.
    EXPECT_NEAR (std::abs (designHighPassBiquad (0.5, 0.7).responseAt (0.25)), 0.0, 1e-15);
}

TEST (BiquadDesign, OnePoles)
{
    // Low-pass: -3.01 dB at its corner, the bilinear image of 1 / (s + 1); high-pass is 1 minus it.
    for (double f : { 0.001, 0.05, 0.3 })
    {
        const auto lp = designOnePoleLowPass (f);
        const auto hp = designOnePoleHighPass (f);
        for (double fp : { 0.0003, f, 0.4 })
        {
            // This is z^-1, not z, so the sums below can multiply the delayed coefficients by it
            // directly.
            const auto z = std::polar (1.0, -2.0 * pi * fp);
            const auto hl = (lp.b0 + lp.b1 * z) / (1.0 - lp.A1 * z);
            const auto hh = (hp.b0 + hp.b1 * z) / (1.0 - hp.A1 * z);
            const Complex s { 0.0, std::tan (pi * fp) / std::tan (pi * f) };
            EXPECT_LT (std::abs (hl - 1.0 / (s + 1.0)), 1e-12);
            EXPECT_LT (std::abs (hh - (1.0 - hl)), 1e-12);
        }
    }

    // Moving-average match: the 16-sample average is -3.01 dB at the one-pole's corner.
    const auto fc = 0.442947 / std::sqrt (255.0);
    // The 255 is 16 * 16 - 1, so the matched corner is 0.442947 / 15.9687 = 0.02774 of the sample
    // rate.
    EXPECT_NEAR (fc, 0.0277384, 1e-7);
    const auto ma = designOnePoleLowPassForMovingAverage (16);
    EXPECT_NEAR (ma.b0, designOnePoleLowPass (fc).b0, 1e-15);
    // The magnitude response of a 16-sample average, evaluated at the corner; it gives about
    // 0.70696 against sqrt (0.5) = 0.70711, hence the looser tolerance.
    EXPECT_NEAR (std::abs (std::sin (16 * pi * fc) / (16 * std::sin (pi * fc))), std::sqrt (0.5), 2e-4);
    // An average over one sample changes nothing, and the corner formula would divide by zero
    // there; for shorter lengths its root would be of a negative number. Both must give a
    // pass-through.
    EXPECT_EQ (designOnePoleLowPassForMovingAverage (1).b0, 1.0);
    EXPECT_EQ (designOnePoleLowPassForMovingAverage (0.5).b0, 1.0);

    // Settle time: a step reaches 99 % after the given time.
    auto settle = designOnePoleLowPassBySettleTime (0.01, 48000.0);
    double y = 0.0;
    // 0.01 s at 48000 Hz is 480 samples, so y ends as the step response at the settle time.
    for (int i = 0; i < 480; ++i)
        y = settle.processSample (1.0);
    EXPECT_NEAR (y, 0.99, 1e-3);
    EXPECT_EQ (designOnePoleLowPassBySettleTime (0.0, 48000.0).b0, 1.0);
}

TEST (Biquad, ResponseOnACancelledPoleIsTheLimitNotInfinity)
{
    // (1 + z^-1) / (1 + z^-1): both vanish at half the rate.
    Biquad b;
    // The denominator is 1 - A1 z^-1, so A1 = -1 puts the pole on the zero at z = -1. Evaluating
    // the ratio directly at 0.5 would give 0 / 0.
    b.b0 = 1.0;
    b.b1 = 1.0;
    b.A1 = -1.0;
    const auto h = b.responseAt (0.5);
    EXPECT_NEAR (h.real(), 1.0, 1e-12);
    EXPECT_NEAR (h.imag(), 0.0, 1e-12);
}

TEST (Biquad, ResponsesOnPointsMatchSingleResponses)
{
    const double freqs[] { 10.0, 1000.0, 15000.0, 30000.0 };
    FrequencyGrid grid;
    grid.set (freqs, 4, 44100.0);
    EXPECT_EQ (grid.size(), 4);
    EXPECT_NEAR (grid.zPoints[3].real(), -1.0, 1e-15); // clamped at half the rate
    EXPECT_NEAR (grid.omegas[3], 2 * pi * 30000.0, 1e-9); // not clamped

    BiquadCascade cascade;
    cascade.setSectionCount (2);
    cascade[0].copyCoefficients (designPeakBiquad (0.05, 1.0, 2.0));
    cascade[1].copyCoefficients (designLowPassBiquad (0.2, 0.6));

    std::vector<Complex> out;
    cascade.responseAtPoints (grid.zPoints, out);
    // Stops the test here if the size is wrong, because the loop below indexes out without checks.
    ASSERT_EQ (out.size(), 4u);
    // The fourth point is left out: the grid clamps it, while 30000 / 44100 = 0.68 passed to
    // responseAt is not clamped here.
    for (int i = 0; i < 3; ++i)
        EXPECT_LT (std::abs (out[(size_t) i] - cascade.responseAt (freqs[i] / 44100.0)), 1e-12);

    // A default section is the identity. out still holds the cascade's values, so finding 1 in
    // each entry also shows that they were replaced.
    Biquad identity;
    identity.responseAtPoints (grid.zPoints, out);
    for (auto h : out)
        EXPECT_EQ (h, Complex (1.0, 0.0));
}

TEST (Biquad, BlockProcessingEqualsPerSampleProcessing)
{
    const auto x = testsupport::sweep (20.0, 20000.0, 48000.0, 300);
    auto design = designPeakBiquad (0.02, 3.0, 5.0);

    std::vector<double> expected;
    {
        auto b = design;
        for (auto v : x)
            expected.push_back (b.processSample (v));
    }

    // Exact equality is intended: splitting the signal must not change a single bit, so the state
    // has to carry over each block boundary unchanged.
    for (int blockSize : { 1, 5, 32, 300 })
        EXPECT_EQ (runBlock (design, x, blockSize), expected) << blockSize;

    // Stereo: both lanes equal the mono section, left and right independent.
    StereoBiquad s;
    s.copyCoefficients (design);
    std::vector<StereoFrame> frames;
    for (auto v : x)
        frames.push_back ({ v, -2.0 * v });
    // Kept apart from frames, which must stay unprocessed until the last in-place run. Likewise s
    // is only copied until then, so that run also starts from cleared state.
    auto perFrame = frames;
    {
        auto t = s;
        for (auto& f : perFrame)
            f = t.processFrame (f);
    }
    for (int blockSize : { 1, 5, 32 })
    {
        auto t = s;
        auto split = frames;
        for (size_t i = 0; i < split.size(); i += (size_t) blockSize)
            t.processBlock (split.data() + i, split.data() + i, (int) std::min ((size_t) blockSize, split.size() - i));
        EXPECT_EQ (split, perFrame) << blockSize;
    }
    s.processBlock (frames.data(), frames.data(), (int) frames.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        EXPECT_EQ (frames[i], perFrame[i]);
        EXPECT_EQ (frames[i].left, expected[i]);
        EXPECT_NEAR (frames[i].right, -2.0 * expected[i], 1e-12);
    }

    // Cascades and one-poles.
    BiquadCascade cascade;
    cascade.setSectionCount (3);
    cascade[0].copyCoefficients (design);
    cascade[1].copyCoefficients (designLowPassBiquad (0.1, 0.7));
    cascade[2].copyCoefficients (designHighPassBiquad (0.001, 0.7));
    // Must be copied before either cascade runs, so both begin with the same empty state.
    auto cascadeCopy = cascade;
    std::vector<double> cascadeExpected;
    for (auto v : x)
        cascadeExpected.push_back (cascadeCopy.processSample (v));
    auto y = x;
    // Two uneven calls on one cascade, so the state of all three sections has to survive from the
    // first call to the second.
    cascade.processBlock (y.data(), y.data(), 100);
    cascade.processBlock (y.data() + 100, y.data() + 100, 200);
    EXPECT_EQ (y, cascadeExpected);

    auto pole = designOnePoleLowPass (0.01);
    auto poleCopy = pole;
    MonoBlock block;
    block.count = 32;
    for (int i = 0; i < 32; ++i)
        block.samples[i] = x[(size_t) i];
    pole.processMonoBlock (block);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (block.samples[i], poleCopy.processSample (x[(size_t) i]));
}

TEST (Biquad, PeakFollowerRisesAtOnceAndDecaysThroughThePole)
{
    OnePole follower = designOnePoleLowPass (0.01);
    MonoBlock b;
    b.count = 4;
    b.samples[0] = 1.0;
    b.samples[1] = 0.0;
    b.samples[2] = 0.0;
    b.samples[3] = 2.0;
    auto reference = follower;
    follower.peakFollowBlock (b);
    EXPECT_EQ (b.samples[0], 1.0);
    // After a jump the follower must behave as if the pole had settled at the peak, with both past
    // input and past output equal to 1. The next zero input then yields b1 + A1, about 0.9695 for
    // this corner, instead of a decay from a partly charged state.
    reference.x1 = 1.0;
    reference.y1 = 1.0;
    EXPECT_EQ (b.samples[1], reference.processSample (0.0));
    EXPECT_LT (b.samples[2], b.samples[1]);
    EXPECT_EQ (b.samples[3], 2.0);
}

TEST (StereoBiquad, ResetToUnitDcStartsAtTheSteadyState)
{
    StereoBiquad s;
    s.copyCoefficients (designLowShelfBiquad (0.01, 0.7, 2.0)); // DC gain 2
    // The steady state depends on the DC gain, so the coefficients have to be in place before this
    // call. Past inputs become 1 and past outputs 2, and the first frames show no start-up
    // transient.
    s.reset (true);
    EXPECT_EQ (s.x1, StereoFrame (1, 1));
    EXPECT_NEAR (s.y2.right, 2.0, 1e-12);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (s.processFrame ({ 1, 1 }).left, 2.0, 1e-12);

    s.reset (false);
    EXPECT_EQ (s.y1, StereoFrame (0, 0));
}

TEST (StereoBiquadCascade, InverseUndoesTheCascade)
{
    StereoBiquadCascade c;
    c.setSectionCount (2);
    StereoBiquad s0, s1;
    s0.copyCoefficients (designPeakBiquad (0.01, 1.0, 3.0));
    s1.copyCoefficients (designLowShelfBiquad (0.05, 0.7, 0.5));
    c[0].copyCoefficients (s0);
    c[1].copyCoefficients (s1);
    // Inverting swaps the roles of zeros and poles, so it needs sections whose zeros lie inside
    // the unit circle, as with this peak and shelf. A low-pass, with its zeros at z = -1, would
    // not give a stable inverse.
    auto inverse = c.makeInverse();
    EXPECT_EQ (inverse.getSectionCount(), 2);

    const auto x = testsupport::sweep (20.0, 20000.0, 48000.0, 500);
    for (size_t i = 0; i < x.size(); ++i)
    {
        // Both cascades start cleared and advance one frame at a time, so the input comes back
        // without delay, apart from rounding.
        const auto y = inverse.processFrame (c.processFrame ({ x[i], 0.5 * x[i] }));
        EXPECT_NEAR (y.left, x[i], 1e-9);
        EXPECT_NEAR (y.right, 0.5 * x[i], 1e-9);
    }
}

TEST (BiquadCascade, SectionCountAndCoefficientCopiesKeepRunningState)
{
    BiquadCascade c;
    EXPECT_EQ (c.getSectionCount(), 1);
    EXPECT_EQ (c.processSample (0.25), 0.25);

    // With no sections at all the cascade passes its input through.
    c.setSectionCount (0);
    EXPECT_EQ (c.processSample (0.5), 0.5);

    c.setSectionCount (2);
    c[0].copyCoefficients (designLowPassBiquad (0.1, 0.7));
    c.processSample (1.0);
    const auto state = c[0].y1;
    // Guards the later comparisons: if y1 were zero, a section that had wrongly been cleared would
    // still match.
    EXPECT_NE (state, 0.0);

    c.setSectionCount (3); // the existing sections keep their state; the new one is a cleared identity
    EXPECT_EQ (c[0].y1, state);
    EXPECT_TRUE (c[2].isIdentity());

    BiquadCascade other;
    other.setSectionCount (3);
    other[0].copyCoefficients (designLowPassBiquad (0.2, 0.7));
    // Replaces the coefficients in the running cascade without touching its past samples, so a
    // filter can be changed in mid-signal without restarting from silence.
    c.copyCoefficients (other);
    EXPECT_EQ (c[0].y1, state);
    EXPECT_EQ (c[0].b0, other[0].b0);

    c.reset();
    EXPECT_EQ (c[0].y1, 0.0);
}

TEST (StereoOnePole, BlocksAndPeakFollowingMatchTheMonoSectionPerChannel)
{
    const auto design = designOnePoleLowPass (0.02);
    StereoOnePole stereo;
    stereo.copyCoefficients (design);
    auto left = design, right = design;

    StereoBlock block;
    block.count = 32;
    for (int i = 0; i < 32; ++i)
        block.frames[i] = { std::sin (0.4 * i), std::cos (0.1 * i) };
    // Both copies, of the block and of the filter, are taken before processing, which overwrites
    // the block and advances the filter's state.
    auto peaks = block;

    auto follower = stereo;
    stereo.processStereoBlock (block);
    follower.peakFollowBlock (peaks);

    auto leftPeak = design, rightPeak = design;
    MonoBlock l, r;
    l.count = r.count = 32;
    for (int i = 0; i < 32; ++i)
    {
        // The input is computed afresh because block.frames already holds filtered output. l and r
        // also keep it for the peak followers below, which work in place.
        l.samples[i] = std::sin (0.4 * i);
        r.samples[i] = std::cos (0.1 * i);
        EXPECT_EQ (block.frames[i].left, left.processSample (l.samples[i]));
        EXPECT_EQ (block.frames[i].right, right.processSample (r.samples[i]));
    }
    leftPeak.peakFollowBlock (l);
    rightPeak.peakFollowBlock (r);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (peaks.frames[i], StereoFrame (l.samples[i], r.samples[i]));
}

TEST (StereoThirdOrder, EqualsTheSecondAndFirstOrderSectionsItMultipliesOut)
{
    auto bq = designPeakBiquad (0.03, 2.0, 3.0);
    auto op = designOnePoleLowPass (0.1);

    // (b0 + b1 z + b2 z^2)(c0 + c1 z) over (1 - A1 z - A2 z^2)(1 - P z), multiplied out.
    StereoThirdOrder t;
    t.b0 = bq.b0 * op.b0;
    t.b1 = bq.b0 * op.b1 + bq.b1 * op.b0;
    t.b2 = bq.b1 * op.b1 + bq.b2 * op.b0;
    t.b3 = bq.b2 * op.b1;
    // The product of the denominators is 1 - (A1 + P) z - (A2 - A1 P) z^2 + A2 P z^3, with P =
    // op.A1. Since the stored terms carry a minus sign, the last one becomes -A2 P.
    t.A1 = bq.A1 + op.A1;
    t.A2 = bq.A2 - bq.A1 * op.A1;
    t.A3 = -bq.A2 * op.A1;

    const auto x = testsupport::sweep (20.0, 20000.0, 48000.0, 200);
    for (auto v : x)
    {
        const auto expected = op.processSample (bq.processSample (v));
        // Feeding the negated signal to the right lane shows up swapped or mixed lanes. Results
        // are compared with a tolerance because the multiplied-out form rounds differently from
        // two sections in series.
        const auto y = t.processFrame ({ v, -v });
        EXPECT_NEAR (y.left, expected, 1e-12);
        EXPECT_NEAR (y.right, -expected, 1e-12);
    }
}

/*
 * Tests a polyphase interpolator and the matching decimator on stereo frames, against directly
 * computed convolutions, against themselves under other block splits, and against
 * frequency-response limits. The helpers interpolate and decimate push a whole signal through a
 * filter in consecutive blocks, so the filter's history has to carry over from one process call to
 * the next. Responses are measured by feeding impulses and evaluating the recovered taps at chosen
 * frequencies. The parameterised tests at the end run the same three checks on each row of
 * enginePairs. Filters keep their state between calls, so a new measurement starts from a newly
 * designed filter.
 */
#include "dsp/PolyphaseDecimator.h"
#include "dsp/PolyphaseInterpolator.h"
#include "dsp/WindowedSinc.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Lengths run from 1 to 32 inclusive, so a filter is called with single frames as well as
    // longer runs. The fixed seed makes a failing split repeatable.
    std::vector<std::uint32_t> randomBlockLengths (unsigned seed, size_t count = 400)
    {
        std::mt19937 rng (seed);
        std::uniform_int_distribution<std::uint32_t> length (1, 32);
        std::vector<std::uint32_t> lengths (count);

        for (auto& n : lengths)
            n = length (rng);

        return lengths;
    }

    // The filter is not reset here, so it continues from whatever history it already holds. The
    // block list is reused from its start when it runs out; it must not be empty, because its size
    // is the divisor of the modulo, and it needs a non-zero length or the loop would not advance.
    std::vector<StereoFrame> interpolate (PolyphaseInterpolator& up, const std::vector<StereoFrame>& x, const std::vector<std::uint32_t>& blocks)
    {
        const auto f = (size_t) up.getFactor();
        std::vector<StereoFrame> y (x.size() * f);
        size_t pos = 0, b = 0;

        while (pos < x.size())
        {
            // The last block is cut to what is left. With 3000 frames and blocks of 100, 33 and 7,
            // 21 rounds take 2940 frames and the next block shrinks from 100 to 60.
            const auto n = std::min<size_t> (blocks[b++ % blocks.size()], x.size() - pos);
            up.process (x.data() + pos, y.data() + pos * f, (std::uint32_t) n);
            pos += n;
        }

        return y;
    }

    // x.size() must be a multiple of the factor; blocks count output frames.
    std::vector<StereoFrame> decimate (PolyphaseDecimator& down, const std::vector<StereoFrame>& x, const std::vector<std::uint32_t>& blocks)
    {
        const auto f = (size_t) down.getFactor();
        // Integer division: input frames beyond the last whole group of f would not be read, hence
        // the precondition above.
        std::vector<StereoFrame> y (x.size() / f);
        size_t pos = 0, b = 0;

        while (pos < y.size())
        {
            const auto n = std::min<size_t> (blocks[b++ % blocks.size()], y.size() - pos);
            // The count passed is in output frames, so this call consumes n * f input frames and
            // the read position is scaled to match.
            down.process (x.data() + pos * f, y.data() + pos, (std::uint32_t) n);
            pos += n;
        }

        return y;
    }

    // Evaluates the Fourier sum of the taps at a single frequency, so the sweeps can use
    // frequencies that fall between the bins of an FFT. At frequency 0 it is simply the magnitude
    // of the sum of the taps.
    double magnitudeAt (const std::vector<double>& h, double cyclesPerSample)
    {
        std::complex<double> sum;

        for (size_t t = 0; t < h.size(); ++t)
            sum += h[t] * std::polar (1.0, -2.0 * pi * cyclesPerSample * (double) t);

        return std::abs (sum);
    }

    // The floor of 1e-300 turns a gain of exactly zero into -6000 dB instead of minus infinity.
    double toDecibels (double gain) { return 20.0 * std::log10 (std::max (gain, 1e-300)); }

    // One oversampler pair of the engine, with the base-rate band it must keep (a fraction of the base rate) and
    // the figures its design reaches there.
    struct PairCase
    {
        // The tap count is that of the whole prototype at the high rate, not of one phase.
        int factor, taps;
        double passEdge;        // fraction of the base rate
        double flatnessDb;      // largest pass-band deviation
        double rejectionDb;     // images (interpolator) and aliases (decimator) at least this far down
        double roundTripError;  // largest sample error of interpolate-then-decimate on pass-band sines
    };

    // Pairs 1, 2 and 4 run from 44.1 kHz (edge 0.42 = 18.5 kHz), pairs 3 and 5 from 88.2 kHz (0.25 = 22 kHz),
    // pair 6 from 176.4 kHz (0.125 = 22 kHz).
    const PairCase enginePairs[] = {
        { 2, 173, 0.42, 0.001, 150.0, 1e-5 },
        { 4, 345, 0.42, 0.001, 150.0, 1e-5 },
        { 2, 51, 0.25, 0.001, 120.0, 1e-5 },
        { 8, 689, 0.42, 0.001, 150.0, 1e-5 },
        { 4, 101, 0.25, 0.001, 120.0, 1e-5 },
        { 2, 23, 0.125, 0.02, 50.0, 4e-3 },
    };

    std::string pairName (const PairCase& c)
    {
        return std::to_string (c.factor) + "x " + std::to_string (c.taps) + " taps";
    }

    // GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
    // namespace as PairCase.
    void PrintTo (const PairCase& c, std::ostream* os) { *os << pairName (c); }
}

// With factor 2, phase 0 takes the even prototype taps and phase 1 the odd ones. The centre tap,
// index 86, is even and so lands in phase 0 at index 43. The other even taps lie an even distance
// from the centre, where a half-band sinc is zero, which leaves phase 0 a single useful tap.
TEST (PolyphaseInterpolator, SplitsA173TapHalfBandIntoACentreDelayAndOnePhase)
{
    PolyphaseInterpolator up;
    up.design (2, 173, windowBlackmanHarris7);
    ASSERT_EQ (up.getFactor(), 2);
    EXPECT_EQ (up.getPrototypeLength(), 173);
    EXPECT_EQ (up.getPhase (0).getTapCount(), 86u);   // 87 with an exact-zero last tap, dropped
    EXPECT_EQ (up.getPhase (1).getTapCount(), 86u);
    EXPECT_EQ (up.getHistory().getLength(), 87u);
    ASSERT_TRUE (up.isCentreOnly());

    const auto prototype = designWindowedSinc (173, 4, windowBlackmanHarris7);
    // The gain of 2 makes up for zero-stuffing, which halves the level when one output frame in
    // two carries an input.
    EXPECT_EQ (up.getCentreGain(), 2.0 * prototype[86]);
    EXPECT_EQ (up.getPhase (0).getTaps()[43], up.getCentreGain());

    // Phase 0 acts as a 43-frame delay times the centre gain: even outputs are the input 43 frames back.
    std::vector<StereoFrame> x (200);
    std::mt19937 rng (1);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);

    for (auto& f : x)
        f = { dist (rng), dist (rng) };

    const auto y = interpolate (up, x, { 32 });

    // The first 43 even outputs have no input to refer to yet and are skipped. The comparison is
    // exact because each sample is one product, with no sum to round differently.
    for (size_t k = 43; k < x.size(); ++k)
    {
        EXPECT_EQ (y[2 * k].left, up.getCentreGain() * x[k - 43].left);
        EXPECT_EQ (y[2 * k].right, up.getCentreGain() * x[k - 43].right);
    }
}

TEST (PolyphaseInterpolator, PhasesWithoutACentreTapRunTheirFullDotProduct)
{
    // An even prototype has no centre tap in phase 0; the output is then the plain zero-stuffed convolution.
    const std::vector<double> taps { 0.1, 0.2, 0.3, 0.4, 0.5, 0.6 };
    PolyphaseInterpolator up;
    up.setPrototype (taps.data(), 6, 2, 2.0);
    EXPECT_FALSE (up.isCentreOnly());

    const std::vector<StereoFrame> x { { 1, -1 }, { 2, 0.5 }, { -3, 4 }, { 0, 0 }, { 0, 0 }, { 0, 0 } };
    const auto y = interpolate (up, x, { 1 });

    for (size_t t = 0; t < y.size(); ++t)
    {
        double l = 0, r = 0;

        for (size_t j = 0; j < taps.size() && j <= t; ++j)
        {
            // Only even positions of the zero-stuffed input hold a sample. For t = 3 the terms are
            // j = 1 with x[1] and j = 3 with x[0], so the left output is 2 * (0.2 * 2 + 0.4 * 1) =
            // 1.6.
            if ((t - j) % 2 == 0)
            {
                l += 2.0 * taps[j] * x[(t - j) / 2].left;
                r += 2.0 * taps[j] * x[(t - j) / 2].right;
            }
        }

        EXPECT_NEAR (y[t].left, l, 1e-15) << t;
        EXPECT_NEAR (y[t].right, r, 1e-15) << t;
    }
}

// The streams must be equal bit for bit, not merely close, so the arithmetic for a frame may not
// depend on where it falls in a block.
TEST (PolyphaseInterpolator, AnySplitIntoBlocksGivesTheSameStream)
{
    std::vector<StereoFrame> x (3000);
    std::mt19937 rng (2);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);

    for (auto& f : x)
        f = { dist (rng), dist (rng) };

    for (int factor : { 2, 4, 8 })
    {
        PolyphaseInterpolator reference, split, large;
        for (auto* p : { &reference, &split, &large })
            p->design (factor, factor == 8 ? 689 : 101, windowBlackmanHarris7);

        const auto expected = interpolate (reference, x, { 1 });
        EXPECT_TRUE (interpolate (split, x, randomBlockLengths ((unsigned) factor)) == expected) << factor;
        // Blocks of 100 and 33 frames go beyond the 32 that the other tests pass at most.
        EXPECT_TRUE (interpolate (large, x, { 100, 33, 7 }) == expected) << factor;
    }
}

TEST (PolyphaseDecimator, EqualsTheFullRateFilterAtEveryFactorthFrame)
{
    const int factor = 4, taps = 101;
    PolyphaseDecimator down;
    down.design (factor, taps, windowBlackmanHarris7);
    // The same design call as the decimator is expected to make, with no gain factor: dropping
    // frames does not lower the level, unlike zero-stuffing.
    const auto h = designWindowedSinc (taps, 2.0 * factor, windowBlackmanHarris7);

    std::vector<StereoFrame> x (800);
    std::mt19937 rng (3);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);

    for (auto& f : x)
        f = { dist (rng), dist (rng) };

    const auto y = decimate (down, x, randomBlockLengths (5));

    for (size_t m = 0; m < y.size(); ++m)
    {
        // Output m lines up with the first input frame of its group: with factor 4, y[2] depends
        // on x[8] and earlier frames, not on x[9] to x[11].
        const size_t t = m * factor;
        double l = 0, r = 0;

        for (size_t j = 0; j < h.size() && j <= t; ++j)
        {
            l += h[j] * x[t - j].left;
            r += h[j] * x[t - j].right;
        }

        ASSERT_NEAR (y[m].left, l, 1e-14) << m;
        ASSERT_NEAR (y[m].right, r, 1e-14) << m;
    }
}

TEST (PolyphaseDecimator, DropsTheExactZeroLastTapOfAnOddPrototype)
{
    PolyphaseDecimator down;
    down.design (2, 173, windowBlackmanHarris7);
    EXPECT_EQ (down.getFilter().getTapCount(), 172u);
    EXPECT_EQ (down.getFilter().getHistory().getLength(), 173u);

    const std::vector<double> taps { 0.25, 0.5, 0.25 };   // last tap not zero: kept
    // New taps replace the designed ones and the history is sized afresh, while the factor of 2
    // set by design stays.
    down.setTaps (taps.data(), 3, true);
    EXPECT_EQ (down.getFilter().getTapCount(), 3u);
    EXPECT_EQ (down.getFilter().getHistory().getLength(), 0u);
    EXPECT_EQ (down.getFactor(), 2);
}

class OversamplerPairs : public ::testing::TestWithParam<PairCase>
{
};

TEST_P (OversamplerPairs, InterpolatorIsFlatInThePassBandAndRejectsImages)
{
    const auto c = GetParam();
    PolyphaseInterpolator up;
    up.design (c.factor, c.taps, windowBlackmanHarris7);

    // The impulse response at the output rate, divided by the factor that restores the level.
    std::vector<StereoFrame> x ((size_t) (c.taps / c.factor + 8), StereoFrame { 0.0, 0.0 });
    // An impulse in frame 0 passes through each phase once, so output t is the factor times tap t.
    // For 173 taps the 94 input frames give 188 outputs, enough for the whole response.
    x[0] = { 1.0, 1.0 };
    const auto y = interpolate (up, x, { 32 });
    std::vector<double> h;

    for (const auto& f : y)
        h.push_back (f.left / c.factor);

    double worstPass = 0, worstImage = -400;

    for (int i = 0; i <= 50; ++i)
        worstPass = std::max (worstPass, std::abs (toDecibels (magnitudeAt (h, c.passEdge * i / 50.0 / c.factor))));

    for (int i = 0; i <= 200; ++i)
    {
        // Sweeps from the lowest image of the pass band up to half the output rate. With factor 2
        // and edge 0.42 that is 0.58 to 1.0 of the base rate, or 0.29 to 0.5 cycles per output
        // sample. The transition from 0.42 to 0.58 is not tested.
        const double base = (1.0 - c.passEdge) + (c.factor / 2.0 - (1.0 - c.passEdge)) * i / 200.0;
        worstImage = std::max (worstImage, toDecibels (magnitudeAt (h, base / c.factor)));
    }

    EXPECT_LT (worstPass, c.flatnessDb) << pairName (c);
    EXPECT_LT (worstImage, -c.rejectionDb) << pairName (c);
}

TEST_P (OversamplerPairs, DecimatorIsFlatInThePassBandAndRejectsAliases)
{
    const auto c = GetParam();
    std::vector<double> h ((size_t) c.taps + (size_t) c.factor, 0.0);

    // Impulses at each of the factor input offsets reveal every tap of the full-rate response.
    for (int offset = 0; offset < c.factor; ++offset)
    {
        // A new decimator for each offset, so the tail of the previous impulse cannot leak into
        // this response.
        PolyphaseDecimator down;
        down.design (c.factor, c.taps, windowBlackmanHarris7);
        std::vector<StereoFrame> x (h.size() + (size_t) c.factor, StereoFrame { 0.0, 0.0 });
        x.resize (x.size() / (size_t) c.factor * (size_t) c.factor, StereoFrame { 0.0, 0.0 });
        x[(size_t) offset] = { 1.0, 1.0 };
        const auto y = decimate (down, x, { 32 });

        // An impulse at the offset shows up in output m as tap m * factor - offset. With factor 2,
        // offset 0 fills taps 0, 2, 4 and offset 1 fills 1, 3, 5. Outputs before the impulse are
        // skipped, as their unsigned index would wrap.
        for (size_t m = 0; m < y.size(); ++m)
            if (m * (size_t) c.factor >= (size_t) offset && m * (size_t) c.factor - (size_t) offset < h.size())
                h[m * (size_t) c.factor - (size_t) offset] = y[m].left;
    }

    double worstPass = 0, worstAlias = -400;

    for (int i = 0; i <= 50; ++i)
        worstPass = std::max (worstPass, std::abs (toDecibels (magnitudeAt (h, c.passEdge * i / 50.0 / c.factor))));

    for (int i = 0; i <= 200; ++i)
    {
        // These are the frequencies that can fold onto the pass band when frames are dropped: 0.58
        // of the base rate, for instance, lands on 0.42.
        const double base = (1.0 - c.passEdge) + (c.factor / 2.0 - (1.0 - c.passEdge)) * i / 200.0;
        worstAlias = std::max (worstAlias, toDecibels (magnitudeAt (h, base / c.factor)));
    }

    EXPECT_LT (worstPass, c.flatnessDb) << pairName (c);
    EXPECT_LT (worstAlias, -c.rejectionDb) << pairName (c);
}

TEST_P (OversamplerPairs, InterpolateThenDecimateIsAPureDelayInThePassBand)
{
    const auto c = GetParam();
    // Each filter delays by (taps - 1) / 2 high-rate frames, together taps - 1. For 173 taps and
    // factor 2 that is 172 / 2 = 86 base frames. The factor must divide taps - 1, or the delay
    // would not be a whole number of frames.
    const size_t delay = (size_t) (c.taps - 1) / (size_t) c.factor;   // both filters' centres, in base frames
    const size_t length = 3000;

    for (double frequency : { 0.01, 0.1, c.passEdge / 2, c.passEdge })
    {
        PolyphaseInterpolator up;
        PolyphaseDecimator down;
        up.design (c.factor, c.taps, windowBlackmanHarris7);
        down.design (c.factor, c.taps, windowBlackmanHarris7);

        std::vector<StereoFrame> x (length);

        // The channels differ in phase and level, so swapping or mixing them would show up as an
        // error.
        for (size_t t = 0; t < length; ++t)
            x[t] = { std::sin (2.0 * pi * frequency * (double) t), 0.5 * std::cos (2.0 * pi * frequency * (double) t) };

        const auto oversampled = interpolate (up, x, randomBlockLengths (7));
        const auto y = decimate (down, oversampled, randomBlockLengths (8));
        double worst = 0;

        // Skips the transient of the sudden start, until both filters are filled with the steady
        // sine; it also keeps t - delay from going below zero.
        for (size_t t = delay + (size_t) c.taps; t < length; ++t)
        {
            worst = std::max (worst, std::abs (y[t].left - x[t - delay].left));
            worst = std::max (worst, std::abs (y[t].right - x[t - delay].right));
        }

        EXPECT_LT (worst, c.roundTripError) << pairName (c) << " at " << frequency << " of the base rate";
    }
}

INSTANTIATE_TEST_SUITE_P (Engine, OversamplerPairs, ::testing::ValuesIn (enginePairs), testsupport::NameFromPrintTo());

/*
 * Tests a mixed-radix real FFT, in mono and stereo, against a direct DFT, round trips, a circular
 * convolution and its own portable form. Spectra come in two layouts: the ordered, canonical one
 * starts with the DC and Nyquist values, while the internal one has DC first and Nyquist last,
 * with the real and imaginary pairs between them. Transforms are not scaled, so forward then
 * backward gives N times the signal, and the tests divide by N or fold 1/N into the spectral
 * product. Where two paths should do the same arithmetic, results are compared exactly rather than
 * within a tolerance.
 */
#include "dsp/AlignedDoubleBuffer.h"
#include "dsp/AlignedStereoBuffer.h"
#include "dsp/RealFft.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
    std::vector<double> randomSignal (int n, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> dist (-1.0, 1.0);
        std::vector<double> x ((size_t) n);

        for (auto& v : x)
            v = dist (rng);

        return x;
    }

    // Direct O(N^2) DFT in long double, laid out in canonical order: [X_0, X_N/2, Re X_1, Im X_1, ...].
    std::vector<long double> referenceDftCanonical (const std::vector<double>& x)
    {
        const auto n = x.size();
        const long double pi = 3.141592653589793238462643383279502884L;
        std::vector<long double> cosTable (n), sinTable (n);

        for (size_t i = 0; i < n; ++i)
        {
            cosTable[i] = std::cos (2.0L * pi * (long double) i / (long double) n);
            sinTable[i] = std::sin (2.0L * pi * (long double) i / (long double) n);
        }

        std::vector<long double> out (n);

        for (size_t k = 0; k <= n / 2; ++k)
        {
            long double re = 0, im = 0;

            for (size_t t = 0; t < n; ++t)
            {
                // The angle repeats after n steps, so the product is reduced to a table index: for
                // n = 8, k = 3 and t = 5, 15 becomes 7. This also keeps large angles, and their
                // rounding, out of the reference.
                const auto idx = (k * t) % n;
                re += (long double) x[t] * cosTable[idx];
                im -= (long double) x[t] * sinTable[idx];
            }

            // For real input the DC and Nyquist bins have no imaginary part, so two real values
            // share the first two slots and the whole spectrum fits in n values.
            if (k == 0)
                out[0] = re;
            else if (k == n / 2)
                out[1] = re;
            else
            {
                out[2 * k] = re;
                out[2 * k + 1] = im;
            }
        }

        return out;
    }

    // Moves the Nyquist value from slot 1 to the end: [X_0, X_N/2, Re X_1, Im X_1] becomes [X_0,
    // Re X_1, Im X_1, X_N/2]. It needs at least two values; with exactly two the layouts are the
    // same.
    std::vector<double> canonicalToInternal (const std::vector<double>& c)
    {
        std::vector<double> out { c.front() };
        out.insert (out.end(), c.begin() + 2, c.end());
        out.push_back (c.at (1));
        return out;
    }

    AlignedDoubleBuffer bufferOf (const std::vector<double>& v)
    {
        AlignedDoubleBuffer b (v.size());
        std::copy (v.begin(), v.end(), b.data());
        return b;
    }

    std::vector<double> vectorOf (const AlignedDoubleBuffer& b)
    {
        return { b.data(), b.data() + b.size() };
    }

    // In the setup's factors array, slot 0 holds the size, slot 1 the number of factors, and the
    // factors themselves start at slot 2.
    std::vector<int> factorsOf (const RealFftSetup& s)
    {
        return { s.factors + 2, s.factors + 2 + s.factors[1] };
    }
}

TEST (RealFft, FactorisesInTheOrderTheBackwardPassesApply)
{
    struct Case { int n; std::vector<int> factors; };
    // Where a 2 is present it comes first, then the 4s, the 3s and the 5s. The product gives the
    // size back: 4 * 4 * 4 * 3 * 5 * 5 = 4800.
    const Case cases[] = { { 96, { 2, 4, 4, 3 } },
                           { 2304, { 4, 4, 4, 4, 3, 3 } },
                           { 4608, { 2, 4, 4, 4, 4, 3, 3 } },
                           { 4800, { 4, 4, 4, 3, 5, 5 } },
                           { 2, { 2 } },
                           { 30, { 2, 3, 5 } } };

    for (const auto& c : cases)
    {
        RealFft fft;
        fft.setSize (c.n);
        ASSERT_NE (fft.getSetup(), nullptr) << c.n;
        EXPECT_EQ (fft.getSetup()->N, c.n);
        EXPECT_EQ (fft.getSetup()->half, c.n / 2);
        EXPECT_EQ (fft.getSetup()->factors[0], c.n);
        EXPECT_EQ (factorsOf (*fft.getSetup()), c.factors) << c.n;
    }
}

TEST (RealFft, UnsupportedSizesGiveANullSetupButKeepTheSize)
{
    // The positive sizes here contain a prime factor of 7 or 11, for example 448 = 64 * 7; the
    // others are zero or negative.
    for (int n : { 448, 7, 14, 0, -1, -64, 2 * 3 * 5 * 11 })
    {
        RealFft fft;
        // A valid size goes first, so a null setup afterwards shows that the old one was dropped
        // rather than that none was ever made.
        fft.setSize (64);
        fft.setSize (n);
        EXPECT_EQ (fft.getSetup(), nullptr) << n;
        EXPECT_EQ (fft.getSize(), n);
        EXPECT_EQ (RealFft::create (n), nullptr) << n;
    }

    RealFft fft;
    fft.setSize (96);
    // Unlike a refused size, which is remembered, release also sets the size back to 0.
    fft.release();
    EXPECT_EQ (fft.getSetup(), nullptr);
    EXPECT_EQ (fft.getSize(), 0);
}

class RealFftSizes : public ::testing::TestWithParam<int>
{
};

TEST_P (RealFftSizes, MatchesADirectLongDoubleDftInBothOrdersAndInverts)
{
    const int n = GetParam();
    RealFft fft;
    fft.setSize (n);
    ASSERT_NE (fft.getSetup(), nullptr);

    const auto x = randomSignal (n, (unsigned) n);
    const auto reference = referenceDftCanonical (x);
    const double scale = std::sqrt ((double) n);
    // Rounding error is allowed to grow with the number of passes, roughly log2 of n, and with the
    // size of the values. For 1024 points the limit is 1e-14 * 32 * 10 = 3.2e-12.
    const double tolerance = 1e-14 * scale * std::max (1.0, std::log2 ((double) n));

    auto in = bufferOf (x);
    AlignedDoubleBuffer canonical ((size_t) n), internal ((size_t) n), work ((size_t) n), back ((size_t) n);
    fft.transform (in.data(), canonical.data(), work.data(), RealFft::forward, true);
    fft.transform (in.data(), internal.data(), work.data(), RealFft::forward, false);

    double worst = 0;

    for (int i = 0; i < n; ++i)
        worst = std::max (worst, (double) std::abs ((long double) canonical[(size_t) i] - reference[(size_t) i]));

    EXPECT_LT (worst / scale, tolerance) << "size " << n;
    // Ordering only moves values about, so the two layouts must hold identical numbers.
    EXPECT_EQ (vectorOf (internal), canonicalToInternal (vectorOf (canonical)));

    // Backward of either order gives N times the signal.
    for (bool ordered : { false, true })
    {
        fft.transform (ordered ? canonical.data() : internal.data(), back.data(), work.data(), RealFft::backward, ordered);
        double err = 0;

        for (int i = 0; i < n; ++i)
            err = std::max (err, std::abs (back[(size_t) i] / n - x[(size_t) i]));

        EXPECT_LT (err, tolerance) << "size " << n << (ordered ? " ordered" : " internal");
    }
}

// The sizes are even products of 2, 3 and 5, from the smallest, 2, upwards, so that the different
// factor mixes and both even and odd numbers of passes are met.
INSTANTIATE_TEST_SUITE_P (MixedRadix, RealFftSizes,
                          ::testing::Values (2, 4, 6, 8, 10, 12, 16, 18, 20, 24, 30, 32, 40, 50, 60, 64, 90, 96, 100,
                                             120, 150, 250, 256, 270, 384, 500, 1000, 1024, 2304, 2400, 4608, 4800,
                                             9216, 9600),
                          [] (const ::testing::TestParamInfo<int>& tested) { return std::to_string (tested.param) + "Points"; });

// A constant sums to n in the DC bin and cancels elsewhere; a signal alternating between 1 and -1
// does the same in the Nyquist bin. That makes the position of both bins visible in each layout.
TEST (RealFft, ConstantAndAlternatingInputsLandOnDcAndNyquist)
{
    for (int n : { 32, 96, 2400 })
    {
        RealFft fft;
        fft.setSize (n);
        AlignedDoubleBuffer ones ((size_t) n), alternating ((size_t) n), out ((size_t) n);

        for (int i = 0; i < n; ++i)
        {
            ones[(size_t) i] = 1.0;
            alternating[(size_t) i] = (i % 2 == 0) ? 1.0 : -1.0;
        }

        struct Case { const AlignedDoubleBuffer& in; bool ordered; int index; };
        // Nyquist is expected at index 1 in the ordered layout and at n - 1 in the internal one.
        // Case holds a reference, so the buffers have to outlive the loop.
        for (auto c : { Case { ones, true, 0 }, Case { alternating, true, 1 }, Case { ones, false, 0 }, Case { alternating, false, n - 1 } })
        {
            // Passes no work buffer, which the transform has to accept.
            fft.transform (c.in.data(), out.data(), nullptr, RealFft::forward, c.ordered);

            for (int i = 0; i < n; ++i)
                EXPECT_NEAR (out[(size_t) i], i == c.index ? (double) n : 0.0, 1e-12 * n) << "n " << n << " index " << i;
        }
    }
}

TEST (RealFft, UnitImpulseHasAFlatSpectrum)
{
    const int n = 480;
    RealFft fft;
    fft.setSize (n);
    AlignedDoubleBuffer in ((size_t) n), out ((size_t) n), work ((size_t) n);
    // Only this sample is written; the test relies on a new buffer holding zeros.
    in[0] = 1.0;
    fft.transform (in.data(), out.data(), work.data(), RealFft::forward, false);

    // In the internal layout bin k has its real part at 2k - 1 and its imaginary part at 2k. An
    // impulse at time 0 has the value 1 in each bin, and the comparison is exact.
    for (int k = 1; k < n / 2; ++k)
    {
        EXPECT_EQ (out[(size_t) (2 * k - 1)], 1.0) << k;
        EXPECT_EQ (out[(size_t) (2 * k)], 0.0) << k;
    }

    EXPECT_EQ (out[0], 1.0);
    EXPECT_EQ (out[(size_t) n - 1], 1.0);
}

TEST (RealFft, InPlaceTransformsMatchOutOfPlaceBitForBit)
{
    for (int n : { 96, 2400, 4608 })   // even and odd factor counts take different buffer paths
    {
        RealFft fft;
        fft.setSize (n);
        const auto x = randomSignal (n, 7);

        for (bool ordered : { false, true })
        {
            for (bool withWork : { false, true })
            {
                auto in = bufferOf (x);
                AlignedDoubleBuffer spectrum ((size_t) n), work ((size_t) n), signal ((size_t) n);
                // The separate-buffer results always use a work buffer and serve as the reference
                // for the in-place runs with and without one.
                fft.transform (in.data(), spectrum.data(), work.data(), RealFft::forward, ordered);
                fft.transform (spectrum.data(), signal.data(), work.data(), RealFft::backward, ordered);

                auto inPlace = bufferOf (x);
                double* w = withWork ? work.data() : nullptr;
                fft.transform (inPlace.data(), inPlace.data(), w, RealFft::forward, ordered);
                EXPECT_EQ (vectorOf (inPlace), vectorOf (spectrum)) << n;
                // Starts from the spectrum just left in the same buffer, so the whole round trip
                // happens in place.
                fft.transform (inPlace.data(), inPlace.data(), w, RealFft::backward, ordered);
                EXPECT_EQ (vectorOf (inPlace), vectorOf (signal)) << n;
            }
        }
    }
}

TEST (RealFft, ReorderConvertsBetweenTheLayoutsInPlace)
{
    const int n = 96;
    RealFft fft;
    fft.setSize (n);
    AlignedDoubleBuffer in ((size_t) n), canonical ((size_t) n);

    for (int i = 0; i < n; ++i)
        in[(size_t) i] = i;

    // Forward goes from internal to canonical. Since in[i] is i, each value names its old slot:
    // 95, the last one, must arrive in slot 1, and 1 must move up to slot 2.
    fft.reorder (in.data(), canonical.data(), RealFft::forward);
    EXPECT_EQ (canonical[0], 0.0);
    EXPECT_EQ (canonical[1], n - 1.0);
    EXPECT_EQ (canonical[2], 1.0);
    EXPECT_EQ (canonical[(size_t) n - 1], n - 2.0);

    // Source and destination are the same buffer, so moving the end value must not overwrite
    // anything still to be read.
    fft.reorder (canonical.data(), canonical.data(), RealFft::backward);
    EXPECT_EQ (vectorOf (canonical), vectorOf (in));
}

TEST (RealFft, SpectralProductGivesTheCircularConvolution)
{
    const int n = 60;
    RealFft fft;
    fft.setSize (n);
    const auto a = randomSignal (n, 1), b = randomSignal (n, 2);
    auto ab = bufferOf (a), bb = bufferOf (b);
    AlignedDoubleBuffer fa ((size_t) n), fb ((size_t) n), acc ((size_t) n), work ((size_t) n), result ((size_t) n);
    fft.transform (ab.data(), fa.data(), work.data(), RealFft::forward, false);
    fft.transform (bb.data(), fb.data(), work.data(), RealFft::forward, false);

    acc[0] = 0.5;   // accumulates onto what is there: backward turns this X_0 into 0.5 at every t
    // The factor 1/n cancels the gain of n from the unscaled backward transform. Both spectra and
    // the accumulator share the internal layout, so no reordering is needed.
    fft.convolveAccumulate (fa.data(), fb.data(), acc.data(), 1.0 / n);
    fft.transform (acc.data(), result.data(), work.data(), RealFft::backward, false);

    for (int t = 0; t < n; ++t)
    {
        long double expected = 0;

        // Adding n before the modulo keeps the index from going negative: for t = 0 and j = 59 it
        // is 1.
        for (int j = 0; j < n; ++j)
            expected += (long double) a[(size_t) j] * b[(size_t) ((t - j + n) % n)];

        EXPECT_NEAR (result[(size_t) t] - 0.5, (double) expected, 1e-12) << t;
    }
}

namespace
{
    /** Results compared bit for bit as doubles, except that any NaN matches any NaN: which of two NaNs an
        operation passes on follows the operand order the compiler picked, not the form. */
    bool sameBitsOrBothNaN (const std::vector<std::vector<unsigned char>>& a, const std::vector<std::vector<unsigned char>>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t r = 0; r < a.size(); ++r)
        {
            if (a[r].size() != b[r].size())
                return false;
            for (size_t i = 0; i + sizeof (double) <= a[r].size(); i += sizeof (double))
            {
                double x, y;
                std::memcpy (&x, a[r].data() + i, sizeof x);
                std::memcpy (&y, b[r].data() + i, sizeof y);
                // Comparing bytes tells 0.0 from -0.0, which == would treat as equal.
                if (! (std::isnan (x) && std::isnan (y)) && std::memcmp (&x, &y, sizeof x) != 0)
                    return false;
            }
        }
        return true;
    }

    // Every instruction set against the portable form, bit for bit: forward and backward in both orders and the
    // spectral product, at sizes whose passes run along rows, across rows and one butterfly at a time. Besides a
    // random signal, inputs whose butterflies meet equal values (where the sign of a zero difference shows the
    // order of a subtraction) and a NaN.
    template <typename Lane, typename Buffer>
    void expectEveryInstructionSetGivesThePortableBits (int n)
    {
        // Lane is the element type of the transform: a plain double for mono, or a StereoFrame
        // that carries both channels through the same passes.
        BasicRealFft<Lane> fft;
        fft.setSize (n);
        ASSERT_NE (fft.getSetup(), nullptr) << n;

        // Inputs are written as flat lists of doubles, so their length is n times the doubles in
        // one lane and both channels get data.
        const int values = n * (int) (sizeof (Lane) / sizeof (double));
        std::vector<std::pair<const char*, std::vector<double>>> inputs;
        inputs.emplace_back ("random", randomSignal (values, (unsigned) n + 3));
        inputs.emplace_back ("constant", std::vector<double> ((size_t) values, 0.75));
        std::vector<double> zeros ((size_t) values);
        // Signs change every three values: three 0.0, then three -0.0.
        for (size_t i = 0; i < zeros.size(); ++i)
            zeros[i] = (i / 3) % 2 == 0 ? 0.0 : -0.0;
        inputs.emplace_back ("signed zeros", zeros);
        std::vector<double> pairs ((size_t) values);
        // Two values of -0.5 are followed by four of 0.5, so neighbouring and distant values are
        // often equal without the signal being constant.
        for (size_t i = 0; i < pairs.size(); ++i)
            pairs[i] = (i / 2) % 3 == 0 ? -0.5 : 0.5;
        inputs.emplace_back ("equal pairs", pairs);
        auto withNaN = randomSignal (values, (unsigned) n + 4);
        withNaN[(size_t) values / 3] = std::numeric_limits<double>::quiet_NaN();
        inputs.emplace_back ("a NaN", withNaN);

        auto bytesOf = [n] (const Buffer& b)
        {
            const auto* p = reinterpret_cast<const unsigned char*> (b.data());
            return std::vector<unsigned char> (p, p + (size_t) n * sizeof (Lane));
        };

        for (const auto& [name, x] : inputs)
        {
            // The name x is a structured binding, which a plain capture by reference does not
            // portably cover, hence the explicit capture.
            auto run = [&, &x = x] (RealFftIsa isa)
            {
                std::vector<std::vector<unsigned char>> results;
                Buffer in ((size_t) n), spectrum ((size_t) n), back ((size_t) n), product ((size_t) n), work ((size_t) n);
                std::memcpy (static_cast<void*> (in.data()), x.data(), x.size() * sizeof (double));

                for (bool ordered : { false, true })
                {
                    fft.transformWith (isa, in.data(), spectrum.data(), work.data(), BasicRealFft<Lane>::forward, ordered);
                    fft.transformWith (isa, spectrum.data(), back.data(), work.data(), BasicRealFft<Lane>::backward, ordered);
                    results.push_back (bytesOf (spectrum));
                    results.push_back (bytesOf (back));
                }

                // The loop above ended with the ordered layout, so the spectrum is computed again
                // in the internal one for the product.
                fft.transformWith (isa, in.data(), spectrum.data(), work.data(), BasicRealFft<Lane>::forward, false);
                // Fills the accumulator with the input, so the product is added to values other
                // than zero. The second operand, back, is simply the signal left by the last round
                // trip.
                std::memcpy (static_cast<void*> (product.data()), in.data(), (size_t) n * sizeof (Lane));
                fft.convolveAccumulateWith (isa, spectrum.data(), back.data(), product.data(), broadcastLane<Lane> (0.25));
                results.push_back (bytesOf (product));
                return results;
            };

            const auto portable = run (RealFftIsa::portable);

            for (auto isa : { RealFftIsa::sse2, RealFftIsa::avx })
            {
                // Instruction sets that this machine cannot run are skipped, not counted as
                // failures.
                if (! BasicRealFft<Lane>::runs (isa))
                    continue;

                EXPECT_TRUE (sameBitsOrBothNaN (run (isa), portable)) << "size " << n << " instruction set " << (int) isa << " " << name;
            }
        }
    }
}

TEST (RealFft, EveryInstructionSetGivesTheSameBitsInMonoAndStereo)
{
    EXPECT_TRUE (RealFft::runs (RealFftIsa::portable));
    EXPECT_TRUE (RealFft::runs (RealFft::fastest()));

    for (int n : { 2, 4, 6, 12, 18, 30, 32, 36, 40, 96, 250, 270, 480, 1000, 2304, 2400, 4608, 9600 })
    {
        expectEveryInstructionSetGivesThePortableBits<double, AlignedDoubleBuffer> (n);
        expectEveryInstructionSetGivesThePortableBits<StereoFrame, AlignedStereoBuffer> (n);
    }
}

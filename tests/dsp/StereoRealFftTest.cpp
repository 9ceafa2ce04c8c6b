/*
 * Checks that a transform of two interleaved channels gives, in each lane, the same bits as the
 * mono transform of that channel. Random signal and kernel pairs go forward, are multiplied into
 * an accumulator and come back, once as stereo and once per channel through a mono reference.
 * Spectrum and convolution are compared separately, which tells a forward error from a later one.
 * The other tests cover leaks between the lanes and sizes that get no setup.
 */
#include "dsp/AlignedDoubleBuffer.h"
#include "dsp/AlignedStereoBuffer.h"
#include "dsp/RealFft.h"
#include "dsp/StereoRealFft.h"
#include "tests/support/TestSupport.h"

#include <random>
#include <vector>

namespace
{
    struct Channels
    {
        std::vector<double> left, right;
    };

    Channels randomChannels (int n, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<double> dist (-1.0, 1.0);
        Channels c { std::vector<double> ((size_t) n), std::vector<double> ((size_t) n) };

        for (int i = 0; i < n; ++i)
        {
            // Left and right are drawn in turn from one generator, so the channels differ and a
            // lane mix-up cannot go unnoticed.
            c.left[(size_t) i] = dist (rng);
            c.right[(size_t) i] = dist (rng);
        }

        return c;
    }

    void interleave (const Channels& c, AlignedStereoBuffer& out)
    {
        // The loop runs over the channel length, so out must hold at least that many frames.
        for (size_t i = 0; i < c.left.size(); ++i)
            out[i] = { c.left[i], c.right[i] };
    }

    // Mono reference: forward, then (optionally) the spectral product with a second signal and backward.
    std::vector<double> monoPipeline (int n, const std::vector<double>& x, const std::vector<double>& kernel)
    {
        RealFft fft;
        fft.setSize (n);
        AlignedDoubleBuffer in ((size_t) n), k ((size_t) n), fx ((size_t) n), fk ((size_t) n), acc ((size_t) n), work ((size_t) n);
        std::copy (x.begin(), x.end(), in.data());
        std::copy (kernel.begin(), kernel.end(), k.data());
        fft.transform (in.data(), fx.data(), work.data(), RealFft::forward, false);
        fft.transform (k.data(), fk.data(), work.data(), RealFft::forward, false);
        // The factor 1.0 / n goes into the product. The stereo side has to apply it at the same
        // point, because scaling elsewhere could round differently and break the exact comparison.
        fft.convolveAccumulate (fx.data(), fk.data(), acc.data(), 1.0 / n);
        fft.transform (acc.data(), acc.data(), work.data(), RealFft::backward, false);

        // The result has 2 * n values: for n = 30 the spectrum is at 0 to 29 and the convolution
        // at 30 to 59.
        std::vector<double> result (fx.data(), fx.data() + n);   // the spectrum, then the convolution
        result.insert (result.end(), acc.data(), acc.data() + n);
        return result;
    }
}

class StereoRealFftSizes : public ::testing::TestWithParam<int>
{
};

TEST_P (StereoRealFftSizes, EachLaneEqualsTheMonoTransformBitForBit)
{
    const int n = GetParam();
    StereoRealFft fft;
    fft.setSize (n);
    // Stops here without a setup, since the transforms below depend on one.
    ASSERT_NE (fft.getSetup(), nullptr);

    const auto signal = randomChannels (n, 11);
    const auto kernel = randomChannels (n, 12);
    AlignedStereoBuffer in ((size_t) n), k ((size_t) n), fx ((size_t) n), fk ((size_t) n), acc ((size_t) n), work ((size_t) n);
    interleave (signal, in);
    interleave (kernel, k);

    fft.transform (in.data(), fx.data(), work.data(), StereoRealFft::forward);
    // Passes no work buffer, unlike the call before, so both ways of calling are held to the mono
    // result.
    fft.transform (k.data(), fk.data(), nullptr, StereoRealFft::forward);
    fft.convolveAccumulate (fx.data(), fk.data(), acc.data(), { 1.0 / n, 1.0 / n });
    fft.transform (acc.data(), acc.data(), work.data(), StereoRealFft::backward);   // in place

    const auto left = monoPipeline (n, signal.left, kernel.left);
    const auto right = monoPipeline (n, signal.right, kernel.right);

    for (int i = 0; i < n; ++i)
    {
        // Compared index by index, so the stereo spectrum must also have the element order of the
        // mono transform when its last argument is false.
        ASSERT_EQ (fx[(size_t) i].left, left[(size_t) i]) << "spectrum " << i;
        ASSERT_EQ (fx[(size_t) i].right, right[(size_t) i]) << "spectrum " << i;
        ASSERT_EQ (acc[(size_t) i].left, left[(size_t) (n + i)]) << "convolution " << i;
        ASSERT_EQ (acc[(size_t) i].right, right[(size_t) (n + i)]) << "convolution " << i;
    }
}

// These sizes have no prime factors other than 2, 3 and 5, in different mixtures: 250 is 2 * 5 * 5
// * 5 and 4608 is 512 * 9. The generator makes test names such as 30Points.
INSTANTIATE_TEST_SUITE_P (MixedRadix, StereoRealFftSizes, ::testing::Values (2, 30, 96, 250, 2400, 4608, 9600),
                          [] (const ::testing::TestParamInfo<int>& tested) { return std::to_string (tested.param) + "Points"; });

TEST (StereoRealFft, LanesDoNotInfluenceEachOther)
{
    const int n = 480;
    StereoRealFft fft;
    fft.setSize (n);
    const auto a = randomChannels (n, 3);
    auto b = a;
    // The right values are about a million times larger than the left ones, so even a slight leak
    // would change bits in the left spectrum.
    b.right.assign ((size_t) n, 1.0e6);   // a very different right channel

    AlignedStereoBuffer inA ((size_t) n), inB ((size_t) n), outA ((size_t) n), outB ((size_t) n);
    interleave (a, inA);
    interleave (b, inB);
    fft.transform (inA.data(), outA.data(), nullptr, StereoRealFft::forward);
    fft.transform (inB.data(), outB.data(), nullptr, StereoRealFft::forward);

    for (int i = 0; i < n; ++i)
        ASSERT_EQ (outA[(size_t) i].left, outB[(size_t) i].left) << i;
}

TEST (StereoRealFft, UnsupportedSizesGiveANullSetup)
{
    StereoRealFft fft;

    // 448 has the factor 7 and 22 the factor 11; zero and a negative size are refused as well. The
    // size asked for is still reported, so getSetup is what tells whether a size works.
    for (int n : { 448, 0, -32, 22 })
    {
        fft.setSize (n);
        EXPECT_EQ (fft.getSetup(), nullptr) << n;
        EXPECT_EQ (fft.getSize(), n);
    }

    // The same object must recover: 4800 is 64 * 3 * 25, and it gets a setup although the size
    // before it had none.
    fft.setSize (4800);
    EXPECT_NE (fft.getSetup(), nullptr);
}

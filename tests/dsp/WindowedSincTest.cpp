/*
 * Checks the filter designers by properties that hold for a correct windowed sinc: exact zeros,
 * mirror symmetry, a tap sum of 1 and the largest tap in the middle. Those designs are normalised,
 * so the sums need only a rounding tolerance. The window functions are checked on their own at the
 * ends and middle of their 0 to 1 range.
 */
#include "dsp/WindowedSinc.h"
#include "tests/support/TestSupport.h"

#include <numeric>

TEST (WindowedSinc, ZerosFallExactlyEveryHalfSpacingAndTheTapsSumToOne)
{
    const auto h = designWindowedSinc (9, 4, windowRectangular);
    ASSERT_EQ (h.size(), 9u);

    // The centre is tap 4 and the half spacing is 4 / 2 = 2, so the zeros lie 2 and 4 taps away
    // from it. They must be exactly 0.0, not merely small.
    for (int i : { 0, 2, 6, 8 })
        EXPECT_EQ (h[(size_t) i], 0.0) << i;

    for (int i : { 1, 3, 4, 5, 7 })
        EXPECT_NE (h[(size_t) i], 0.0) << i;

    EXPECT_NEAR (std::accumulate (h.begin(), h.end(), 0.0), 1.0, 1e-15);
}

TEST (WindowedSinc, OddLengthsAreSymmetricForEveryWindow)
{
    for (int window : { 0, 1, 2, 3, 4, 99 })
    {
        for (int taps : { 23, 51, 173 })
        {
            const auto h = designWindowedSinc (taps, 4, window);
            EXPECT_NEAR (std::accumulate (h.begin(), h.end(), 0.0), 1.0, 1e-14);

            for (int i = 0; i < taps / 2; ++i)
                EXPECT_NEAR (h[(size_t) i], h[(size_t) (taps - 1 - i)], 1e-15) << "window " << window << " taps " << taps;
        }
    }
}

TEST (WindowedSinc, WindowShapes)
{
    // Ends and middles of the windows, from their closed forms.
    EXPECT_NEAR (windowValue (windowHann, 0.5), 1.0, 1e-15);
    EXPECT_NEAR (windowValue (windowHann, 0.0), 0.0, 1e-15);
    EXPECT_NEAR (windowValue (windowBlackmanHarris4, 0.5), 1.0, 1e-12);
    // This window does not reach zero at its ends, unlike Hann: a small pedestal of about 0.00006
    // stays.
    EXPECT_NEAR (windowValue (windowBlackmanHarris4, 0.0), 6.0e-5, 1e-6);
    EXPECT_NEAR (windowValue (windowBlackmanHarris7, 0.5), 1.0, 1e-12);
    EXPECT_NEAR (windowValue (windowLanczos, 0.5), 1.0, 0.0);
    EXPECT_NEAR (windowValue (windowLanczos, 0.0), 0.0, 1e-15);
    // A number that names no window gives the weight 1, the same as no shaping.
    EXPECT_EQ (windowValue (42, 0.3), 1.0);
}

TEST (WindowedSinc, LowPassDesignHasItsCentreAtTheMiddleTapAndUnityDcGain)
{
    const double rate = 48000.0;
    // ceil (48000 x 0.001) is 48, so this gives 2 x 48 + 1 = 97 taps. The length is odd by
    // construction, which puts the centre on a real tap, index 48.
    const int taps = 2 * (int) std::ceil (rate * 0.001) + 1;   // the safety filter's length
    const auto h = designWindowedSincLowPass (taps, 19000.0 / rate);
    EXPECT_NEAR (std::accumulate (h.begin(), h.end(), 0.0), 1.0, 1e-14);

    const auto centre = (size_t) taps / 2;
    for (size_t i = 0; i < centre; ++i)
        EXPECT_NEAR (h[i], h[(size_t) taps - 1 - i], 1e-15);

    EXPECT_EQ (std::max_element (h.begin(), h.end()) - h.begin(), (long) centre);
}

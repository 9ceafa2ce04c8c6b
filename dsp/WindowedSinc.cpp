/*
 * Designs low-pass FIR taps by sampling a sinc, weighting each tap with a window value and
 * dividing by the sum. The two designs differ in how the cutoff is given and in where the sinc is
 * centred.
 */
#include "dsp/WindowedSinc.h"

#include <cmath>
#include <numeric>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    void normaliseToUnityDcGain (std::vector<double>& taps) noexcept
    {
        // The sum of the taps is the gain at 0 Hz, so dividing by it lets a constant signal pass
        // at its own level.
        const double sum = std::accumulate (taps.begin(), taps.end(), 0.0);

        for (auto& t : taps)
            t /= sum;
    }
}

double windowValue (int windowType, double u) noexcept
{
    const double w = 2.0 * pi * u;

    switch (windowType)
    {
        case windowBlackmanHarris4:
            return 0.358750287312166 - 0.4882901074726 * std::cos (w) + 0.141279712970519 * std::cos (2.0 * w)
                   - 0.011679892244715 * std::cos (3.0 * w);

        case windowBlackmanHarris7:
            return 0.2712203605850388 - 0.4334446123274422 * std::cos (w) + 0.2180041228929303 * std::cos (2.0 * w)
                   - 0.06578534329560609 * std::cos (3.0 * w) + 0.01076186730534183 * std::cos (4.0 * w)
                   - 0.0007700127105808265 * std::cos (5.0 * w) + 0.00001368088305992921 * std::cos (6.0 * w);

        case windowHann:
            return (1.0 - std::cos (w)) / 2.0;

        case windowLanczos:
        {
            // Maps u from [0, 1] to [-pi, pi]; u = 0.5 gives 0 / 0 in the sinc, hence the limit 1
            // below.
            const double v = (2.0 * u - 1.0) * pi;
            return v == 0.0 ? 1.0 : std::sin (v) / v;
        }

        default:
            return 1.0;
    }
}

std::vector<double> designWindowedSinc (int taps, double spacing2, int windowType)
{
    std::vector<double> h (taps > 0 ? (size_t) taps : 0);
    const double centre = (taps - 1) / 2.0;
    const double half = spacing2 / 2.0;

    for (int i = 0; i < taps; ++i)
    {
        // With 5 taps and spacing2 = 4, x runs -1, -0.5, 0, 0.5, 1, so both outer taps are exactly
        // 0.
        const double x = (i - centre) / half;
        double kernel;

        if (x == 0.0)
            kernel = 1.0;
        else if (x == std::floor (x))
            kernel = 0.0;   // exact zeros, so the polyphase branches can drop them
        else
            kernel = std::sin (pi * x) / (pi * x);

        h[(size_t) i] = kernel * windowValue (windowType, (double) i / (taps - 1));
    }

    normaliseToUnityDcGain (h);
    return h;
}

std::vector<double> designWindowedSincLowPass (int taps, double fc)
{
    std::vector<double> h (taps > 0 ? (size_t) taps : 0);
    // Integer division keeps the peak on a tap: 8 taps centre on tap 4.
    const int centre = taps / 2;

    for (int i = 0; i < taps; ++i)
    {
        // Zeros fall every 1 / (2 fc) taps from the centre: every 2 taps for fc = 0.25.
        const double x = (i - centre) * 2.0 * pi * fc;
        const double kernel = x == 0.0 ? 1.0 : std::sin (x) / x;
        h[(size_t) i] = kernel * windowValue (windowBlackmanHarris4, (double) i / (taps - 1));
    }

    normaliseToUnityDcGain (h);
    return h;
}

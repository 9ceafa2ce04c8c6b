/*
 * Turns frequencies in Hz into the points at which digital and analog filter responses are
 * evaluated.
 */
#include "dsp/FrequencyGrid.h"

#include <algorithm>
#include <cmath>

void FrequencyGrid::set (const double* frequenciesHz, int count, double sampleRate)
{
    constexpr double twoPi = 6.283185307179586;
    const auto n = (size_t) std::max (0, count);
    zPoints.resize (n);
    omegas.resize (n);

    for (size_t i = 0; i < n; ++i)
    {
        // At a rate of 48000, 30000 Hz gives 0.625, held to 0.5, so its digital point stays at
        // Nyquist.
        const auto r = std::min (frequenciesHz[i] / sampleRate, 0.5);
        zPoints[i] = { std::cos (twoPi * r), -std::sin (twoPi * r) };
        omegas[i] = twoPi * frequenciesHz[i];
    }
}

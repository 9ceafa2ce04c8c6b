#pragma once

#include <complex>
#include <vector>

/** Precomputed evaluation points for frequency responses: per frequency, the digital point
    z^-1 = exp (-j 2 pi min (fHz / rate, 0.5)) and the analog angular frequency 2 pi fHz (rad/s, not
    clamped). Built at design time (allocates); read by any thread once built. */
struct FrequencyGrid
{
    std::vector<std::complex<double>> zPoints;
    std::vector<double> omegas;

    /** Fills both lists from count frequencies in Hz at sampleRate (Hz). */
    void set (const double* frequenciesHz, int count, double sampleRate);

    int size() const noexcept { return (int) omegas.size(); }
};

/*
 * Evaluates a chain of analog sections as a product and derives its high-pass form, one section at
 * a time.
 */
#include "dsp/AnalogCascade.h"

#include "dsp/FrequencyGrid.h"

#include <algorithm>

void AnalogCascade::toHighPass (AnalogCascade& out) const
{
    std::vector<AnalogSection> reversed;
    reversed.reserve (sections.size());

    // make takes the s^2 terms first, so 1 / (s^2 + d s + 1) becomes s^2 / (s^2 + d s + 1).
    for (const auto& s : sections)
        reversed.push_back (AnalogSection::make (s.N0, s.N1, s.N2, s.D0, s.D1, s.D2));

    // Replaced only after the loop, so out may be this cascade itself.
    out.sections = std::move (reversed);
}

std::complex<double> AnalogCascade::responseAt (double omega) const noexcept
{
    std::complex<double> h { 1.0, 0.0 };

    for (const auto& s : sections)
        h *= s.responseAt (omega);

    return h;
}

void AnalogCascade::responseAtFrequencies (const FrequencyGrid& grid, std::vector<std::complex<double>>& out) const noexcept
{
    // Elements of out past the shorter length keep their old values.
    const auto n = std::min (out.size(), grid.omegas.size());

    for (size_t i = 0; i < n; ++i)
        out[i] = responseAt (grid.omegas[i]);
}

#pragma once

#include "dsp/AnalogSection.h"

#include <complex>
#include <vector>

struct FrequencyGrid;

/** An ordered list of analog second-order sections whose transfer function is their product.
    Owned by value; built at design time (allocates). */
class AnalogCascade
{
public:
    AnalogCascade() = default;
    explicit AnalogCascade (std::vector<AnalogSection> s) : sections (std::move (s)) {}

    void add (const AnalogSection& s) { sections.push_back (s); }
    void clear() noexcept { sections.clear(); }
    int size() const noexcept { return (int) sections.size(); }

    AnalogSection& operator[] (int i) noexcept { return sections[(size_t) i]; }
    const AnalogSection& operator[] (int i) const noexcept { return sections[(size_t) i]; }

    /** out = this with s -> 1/s (each section's coefficient order reversed): low-pass becomes high-pass
        with the same corner. */
    void toHighPass (AnalogCascade& out) const;

    /** Product of the sections' responses at s = j omega, starting from 1. */
    std::complex<double> responseAt (double omega) const noexcept;

    /** For every element i of out (sized by the caller to the grid's size), the response at the grid's
        angular frequency i (rad/s: use with a cascade scaled to rad/s). */
    void responseAtFrequencies (const FrequencyGrid& grid, std::vector<std::complex<double>>& out) const noexcept;

    bool operator== (const AnalogCascade& o) const noexcept { return sections == o.sections; }

private:
    std::vector<AnalogSection> sections;
};

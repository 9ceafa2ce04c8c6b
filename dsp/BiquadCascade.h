#pragma once

#include "dsp/Biquad.h"

#include <complex>
#include <vector>

class AnalogCascade;

/** A series of mono second-order sections. A new cascade holds one identity section.
    Processing is allocation-free (audio thread); setSectionCount, the analog designs and the responses
    allocate (prepare or design time). */
class BiquadCascade
{
public:
    BiquadCascade();

    /** x through sections 0 .. count - 1; x unchanged when the count is 0. */
    double processSample (double x) noexcept
    {
        for (int i = 0; i < count; ++i)
            x = sections[(size_t) i].processSample (x);
        return x;
    }

    /** n samples from in to out (in == out allowed), section by section. */
    void processBlock (const double* in, double* out, int n) noexcept;

    /** Resizes to n sections: new ones are cleared identities, existing ones keep coefficients and state. */
    void setSectionCount (int n);

    int getSectionCount() const noexcept { return count; }

    /** Count and coefficients of other; states of sections that already existed stay. */
    void copyCoefficients (const BiquadCascade& other);

    /** Clears the state of every section. */
    void reset() noexcept;

    /** For each section i, the bilinear transform of analog section i at fc (fraction of the rate);
        states stay. The analog cascade needs at least as many sections. */
    void setFromAnalog (const AnalogCascade& analog, double fc) noexcept;

    /** Chebyshev type I low-pass of order 2 x the current section count, corner (end of the ripple band)
        at fc (fraction of the rate), ripple in dB (> 0); the passband swings between 0 and +ripple dB. */
    void designChebyshev1LowPass (double fc, double rippleDb);

    /** Product of the sections' responses at f (fraction of the rate). */
    std::complex<double> responseAt (double f) const noexcept;

    /** Responses at each z^-1 point; out is resized to the number of points. */
    void responseAtPoints (const std::vector<std::complex<double>>& zPoints, std::vector<std::complex<double>>& out) const;

    Biquad& operator[] (int i) noexcept { return sections[(size_t) i]; }
    const Biquad& operator[] (int i) const noexcept { return sections[(size_t) i]; }

private:
    int count = 1;
    std::vector<Biquad> sections;
};

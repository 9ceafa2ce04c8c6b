#pragma once

#include "dsp/RealFftSetup.h"

/** Unscaled real FFT in double precision for sizes whose only prime factors are 2, 3 and 5 (the FFTPACK
    mixed-radix algorithm). A forward transform followed by a backward one returns N times the input.

    Spectrum layouts for N real elements (X_k is DFT bin k, forward sign e^(-2 pi i k n / N)):
    - internal order (fastest; what the convolvers use): [X_0, Re X_1, Im X_1, ..., Re X_(N/2-1),
      Im X_(N/2-1), X_(N/2)];
    - canonical order ("ordered"): [X_0, X_(N/2), Re X_1, Im X_1, ..., Re X_(N/2-1), Im X_(N/2-1)].

    Life cycle: setSize (allocates; message thread or prepare) then any number of transforms (no allocation
    when a work buffer is given, so the audio thread may call them). Arrays are N doubles and should be 64-byte
    aligned (AlignedDoubleBuffer). Sizes must be even for the layouts above.
*/
class RealFft
{
public:
    static constexpr int forward = 0;
    static constexpr int backward = 1;

    RealFft() = default;
    ~RealFft();

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    /** Frees the previous setup and creates one for n. n is kept as the size even when it is not a positive
        product of 2, 3 and 5; the setup is then null. Allocates. */
    void setSize (int n);

    /** Frees the setup; the holder is empty again (null setup, size 0). */
    void release();

    /** A new setup for n, or null for n <= 0 or a size with a prime factor above 5. The caller owns it and
        frees it with destroy. Allocates. */
    static RealFftSetup* create (int n);
    static void destroy (RealFftSetup* setup) noexcept;

    const RealFftSetup* getSetup() const noexcept { return setup; }
    int getSize() const noexcept { return size; }

    /** direction 0 = forward, 1 = backward. ordered false: the spectrum (output of forward, input of backward)
        is in internal order; true: canonical order. work may be null, then a temporary of N elements is
        allocated. in may equal out. Requires a valid setup. */
    void transform (const double* in, double* out, double* work, int direction, bool ordered) const;

    /** Internal to canonical order (direction 0) or canonical to internal (direction 1); in may equal out. */
    void reorder (const double* in, double* out, int direction) const noexcept;

    /** ab += a x b x scale bin by bin, on spectra in internal order (complex products of the bin pairs). */
    void convolveAccumulate (const double* a, const double* b, double* ab, double scale) const noexcept;

private:
    RealFftSetup* setup = nullptr;
    int size = 0;
};

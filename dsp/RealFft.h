#pragma once

#include "dsp/Lane.h"
#include "dsp/RealFftSetup.h"

/** The instruction sets a transform can run with. Every one gives the same bits; BasicRealFft::transform uses
    the fastest this processor runs. portable: one butterfly at a time in plain doubles; sse2: two butterflies
    of one channel (or one of a stereo pair) per instruction; avx: four of one channel (two of a pair). */
enum class RealFftIsa
{
    portable,
    sse2,
    avx
};

/** Unscaled real FFT in double precision for sizes whose only prime factors are 2, 3 and 5 (the FFTPACK
    mixed-radix algorithm), over a lane type (see Lane.h): `RealFft` transforms one channel, `StereoRealFft`
    two independent channels in one pass, every element a lane pair (left, right), each lane giving exactly
    what RealFft gives for that channel alone, bit for bit. The independent butterflies of each pass run
    several at a time in vector registers (see RealFftIsa). A forward transform followed by a backward one
    returns N times the input.

    Spectrum layouts for N real elements (X_k is DFT bin k, forward sign e^(-2 pi i k n / N)):
    - internal order (fastest; what the convolvers use): [X_0, Re X_1, Im X_1, ..., Re X_(N/2-1),
      Im X_(N/2-1), X_(N/2)];
    - canonical order ("ordered"): [X_0, X_(N/2), Re X_1, Im X_1, ..., Re X_(N/2-1), Im X_(N/2-1)].

    Life cycle: setSize (allocates; message thread or prepare) then any number of transforms (no allocation
    when a work buffer is given, so the audio thread may call them). Arrays are N elements and should be
    64-byte aligned (AlignedDoubleBuffer, AlignedStereoBuffer). Sizes must be even for the layouts above.
*/
template <typename Lane>
class BasicRealFft
{
public:
    static constexpr int forward = 0;
    static constexpr int backward = 1;

    BasicRealFft() = default;
    ~BasicRealFft() { release(); }

    BasicRealFft (const BasicRealFft&) = delete;
    BasicRealFft& operator= (const BasicRealFft&) = delete;

    /** Frees the previous setup and creates one for n. n is kept as the size even when it is not a positive
        product of 2, 3 and 5; the setup is then null. Allocates. */
    void setSize (int n);

    /** Frees the setup; the holder is empty again (null setup, size 0). */
    void release();

    /** A new setup for n (twiddles stored in every lane), or null for n <= 0 or a size with a prime factor
        above 5. The caller owns it and frees it with destroy; it serves only this lane type. Allocates. */
    static RealFftSetup* create (int n);
    static void destroy (RealFftSetup* setup) noexcept;

    const RealFftSetup* getSetup() const noexcept { return setup; }
    int getSize() const noexcept { return size; }

    /** direction 0 = forward, 1 = backward. ordered false: the spectrum (output of forward, input of backward)
        is in internal order; true: canonical order. work may be null, then a temporary of N elements is
        allocated. in may equal out. Requires a valid setup. */
    void transform (const Lane* in, Lane* out, Lane* work, int direction, bool ordered = false) const;

    /** transform with a chosen instruction set, which must be one this processor runs (for tests and
        benchmarks). */
    void transformWith (RealFftIsa isa, const Lane* in, Lane* out, Lane* work, int direction, bool ordered = false) const;

    /** Whether this build and processor run isa; the fastest one that runs is what transform uses. */
    static bool runs (RealFftIsa isa) noexcept;
    static RealFftIsa fastest() noexcept;

    /** Internal to canonical order (direction 0) or canonical to internal (direction 1); in may equal out. */
    void reorder (const Lane* in, Lane* out, int direction) const noexcept;

    /** ab += a x b x scale bin by bin, on spectra in internal order (complex products of the bin pairs). */
    void convolveAccumulate (const Lane* a, const Lane* b, Lane* ab, Lane scale) const noexcept;
    void convolveAccumulateWith (RealFftIsa isa, const Lane* a, const Lane* b, Lane* ab, Lane scale) const noexcept;

private:
    RealFftSetup* setup = nullptr;
    int size = 0;
};

// The out-of-line members are compiled once, in RealFft.cpp.
extern template class BasicRealFft<double>;
extern template class BasicRealFft<StereoFrame>;

/** One channel. */
using RealFft = BasicRealFft<double>;

#pragma once

#include "dsp/AlignedDoubleBuffer.h"
#include "dsp/MonoBlock.h"
#include "dsp/RealFft.h"
#include "dsp/StereoBlock.h"

#include <cstdint>

/** The block length for FFT convolution of about n samples: n itself when it is a multiple of 32 with no prime
    factor above 5, else the next such length (powers of two below 32: 0 gives 1, 16 to 31 give 32).
    Examples: 33 -> 64, 88 -> 96, 2205 -> 2304, 4410 -> 4608. Any thread. */
std::uint32_t nextFftSize (std::uint32_t n) noexcept;

/** Uniform-block FFT convolution of a running signal with a kernel of at most n taps, over a lane type (see
    Lane.h): `FftConvolver` for one channel, `StereoFftConvolver` for stereo frames with one mono kernel for
    both channels, filtered in one two-lane transform pair per block (each channel's output equals what
    FftConvolver gives for it, bit for bit).

    Each block of n input samples is zero-padded to 2n, multiplied with the kernel's spectrum and overlap-added,
    so the output is the convolution delayed by exactly n samples (by n + (n - count) / 2 for a centred kernel of
    count taps). Until a kernel is set (and after a kernel of 0 taps) the convolver is a pure delay of n, or
    n + n / 2 when centred.

    setBlockSize and setKernel allocate (prepare time or between blocks on the thread that processes);
    processing and clear never allocate and belong to the audio thread. A kernel change takes effect at the next
    finished block while the previous block's tail still sounds.
*/
template <typename Lane>
class BasicFftConvolver
{
public:
    BasicFftConvolver();

    BasicFftConvolver (const BasicFftConvolver&) = delete;
    BasicFftConvolver& operator= (const BasicFftConvolver&) = delete;

    /** Block length n (the FFT length is 2n; 2n must be a product of 2, 3 and 5, as nextFftSize guarantees).
        Zeroes everything and makes the convolver an identity again. */
    void setBlockSize (std::uint32_t n, bool centred);

    /** Uses the first min(count, n) mono taps times gain (in every lane); count 0 makes the convolver an
        identity. */
    void setKernel (const double* taps, std::uint32_t count, double gain);

    /** Replaces each of the numSamples samples (frames) by the convolver's output for it. */
    void process (Lane* samples, std::uint32_t numSamples) noexcept;

    /** The block's valid samples (frames), in place. */
    template <typename L = Lane, std::enable_if_t<! isStereoLane<L>, int> = 0>
    void processBlock (MonoBlock& block) noexcept { if (block.count > 0) process (block.samples, (std::uint32_t) block.count); }

    template <typename L = Lane, std::enable_if_t<isStereoLane<L>, int> = 0>
    void processBlock (StereoBlock& block) noexcept { if (block.count > 0) process (block.frames, (std::uint32_t) block.count); }

    /** One sample (frame) in, one out. */
    Lane processSample (Lane x) noexcept;
    Lane processFrame (Lane x) noexcept { return processSample (x); }

    /** Empties the pipeline (collected input and both result halves); the kernel stays. */
    void clear() noexcept;

    /** Exchanges kernels with a convolver of the same block length (O(1)): a kernel set on another thread's
        convolver takes effect here at the next finished block. Nothing happens for another length. */
    void swapKernel (BasicFftConvolver& other) noexcept;

    /** Copies the kernel of a convolver of the same block length; nothing happens for another length. */
    void copyKernel (const BasicFftConvolver& other) noexcept;

    std::uint32_t getBlockSize() const noexcept { return n; }
    bool isCentred() const noexcept { return centred; }
    bool isIdentity() const noexcept { return identity; }

    /** The identity delay, n or n + n / 2: what the engine aligns dry paths to. */
    std::uint32_t getLatency() const noexcept { return centred ? n + n / 2 : n; }

private:
    void finishBlock() noexcept;

    std::uint32_t n = 0;
    bool centred = false;
    BasicAlignedBuffer<Lane> input;
    std::uint32_t inputCount = 0;
    BasicAlignedBuffer<Lane> halves[2];
    int current = 0;
    int previous = 1;
    BasicAlignedBuffer<Lane> kernelSpectrum;
    BasicAlignedBuffer<Lane> inputSpectrum;
    BasicAlignedBuffer<Lane> accumulator;
    bool identity = true;
    BasicAlignedBuffer<Lane> work;
    BasicRealFft<Lane> fft;
};

// The out-of-line members are compiled once, in FftConvolver.cpp.
extern template class BasicFftConvolver<double>;
extern template class BasicFftConvolver<StereoFrame>;

/** One channel. */
using FftConvolver = BasicFftConvolver<double>;

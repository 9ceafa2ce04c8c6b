#pragma once

#include "dsp/AlignedStereoBuffer.h"
#include "dsp/StereoBlock.h"
#include "dsp/FftConvolver.h"
#include "dsp/StereoRealFft.h"

#include <cstdint>

/** The stereo form of FftConvolver: one mono kernel for both channels, both filtered in one two-lane
    transform pair per block. Each channel's output equals what FftConvolver gives for it, bit for bit.
    Same latency, life cycle and threading rules as FftConvolver.
*/
class StereoFftConvolver
{
public:
    StereoFftConvolver();

    StereoFftConvolver (const StereoFftConvolver&) = delete;
    StereoFftConvolver& operator= (const StereoFftConvolver&) = delete;

    /** Block length n (2n a product of 2, 3 and 5); zeroes everything and makes the convolver an identity. */
    void setBlockSize (std::uint32_t n, bool centred);

    /** Uses the first min(count, n) mono taps times gain in both channels; count 0 gives the identity. */
    void setKernel (const double* taps, std::uint32_t count, double gain);

    /** Replaces each of the numFrames stereo frames by the convolver's output for it. */
    void process (StereoFrame* frames, std::uint32_t numFrames) noexcept;

    /** The block's valid frames, in place. */
    void processBlock (StereoBlock& block) noexcept { if (block.count > 0) process (block.frames, (std::uint32_t) block.count); }

    /** One frame in, one out. */
    StereoFrame processFrame (StereoFrame frame) noexcept;

    /** Empties the pipeline; the kernel stays. */
    void clear() noexcept;

    /** Exchanges kernels with a convolver of the same block length (O(1)), as FftConvolver::swapKernel. */
    void swapKernel (StereoFftConvolver& other) noexcept;

    std::uint32_t getBlockSize() const noexcept { return n; }
    bool isCentred() const noexcept { return centred; }
    bool isIdentity() const noexcept { return identity; }
    std::uint32_t getLatency() const noexcept { return centred ? n + n / 2 : n; }

private:
    void finishBlock() noexcept;

    std::uint32_t n = 0;
    bool centred = false;
    AlignedStereoBuffer input;
    std::uint32_t inputCount = 0;
    AlignedStereoBuffer halves[2];
    int current = 0;
    int previous = 1;
    AlignedStereoBuffer kernelSpectrum;
    AlignedStereoBuffer inputSpectrum;
    AlignedStereoBuffer accumulator;
    bool identity = true;
    AlignedStereoBuffer work;
    StereoRealFft fft;
};

/*
 * Filters a stereo stream with one mono kernel by overlap-add in blocks of n frames, using
 * transforms of 2n. process collects input while it plays the sum of the two latest block results,
 * which delays the output by n frames; a full block triggers finishBlock, which makes the next
 * result. setBlockSize must come before setKernel, since it sets the transform size and drops the
 * kernel.
 */
#include "dsp/StereoFftConvolver.h"

#include <utility>

#include <algorithm>
#include <cstring>

StereoFftConvolver::StereoFftConvolver()
{
    // With n = 0, process leaves frames as they are.
    setBlockSize (0, false);
}

void StereoFftConvolver::setBlockSize (std::uint32_t newN, bool isCentred)
{
    n = newN;
    centred = isCentred;
    inputCount = 0;
    fft.setSize ((int) (2 * n));

    for (auto* b : { &input, &halves[0], &halves[1], &kernelSpectrum, &inputSpectrum, &accumulator, &work })
        b->allocate (2 * (std::uint64_t) n);

    current = 0;
    previous = 1;
    identity = true;
}

void StereoFftConvolver::setKernel (const double* taps, std::uint32_t count, double gain)
{
    if (count == 0 || fft.getSetup() == nullptr)
    {
        identity = true;
        return;
    }

    // The accumulator is free between blocks (each block step clears it first), so the padded kernel is
    // built there: a kernel change from a parameter setter then allocates nothing on the audio thread.
    auto& padded = accumulator;
    // Kernel and block of at most n frames each convolve to at most 2n - 1, so nothing wraps
    // round. Taps beyond n are dropped; centred, 5 taps in n = 8 start at offset 1.
    padded.clear();
    count = std::min (count, n);
    const std::uint32_t offset = centred ? (n - count) / 2 : 0;

    for (std::uint32_t i = 0; i < count; ++i)
        padded[offset + i] = { gain * taps[i], gain * taps[i] };

    fft.transform (padded.data(), kernelSpectrum.data(), work.data(), StereoRealFft::forward);
    identity = false;
}

void StereoFftConvolver::process (StereoFrame* frames, std::uint32_t numFrames) noexcept
{
    if (n == 0)
        return;

    while (numFrames > 0)
    {
        // Runs stop at block ends: with n = 4 and 3 frames collected, 6 new frames split into 1, 4
        // and 1.
        const std::uint32_t run = std::min (numFrames, n - inputCount);
        const StereoFrame* newest = halves[previous].data() + inputCount;
        const StereoFrame* older = halves[current].data() + inputCount + n;
        StereoFrame* collected = input.data() + inputCount;

        for (std::uint32_t i = 0; i < run; ++i)
        {
            collected[i] = frames[i];
            frames[i] = { newest[i].left + older[i].left, newest[i].right + older[i].right };
        }

        frames += run;
        numFrames -= run;
        inputCount += run;

        if (inputCount == n)
            finishBlock();
    }
}

StereoFrame StereoFftConvolver::processFrame (StereoFrame frame) noexcept
{
    process (&frame, 1);
    return frame;
}

void StereoFftConvolver::clear() noexcept
{
    // The input needs no wipe: its first n frames are overwritten before the next transform.
    inputCount = 0;
    halves[0].clear();
    halves[1].clear();
}

void StereoFftConvolver::swapKernel (StereoFftConvolver& other) noexcept
{
    // A spectrum fits only the block size and centring it was built for; otherwise nothing is
    // swapped.
    if (other.n != n || other.centred != centred)
        return;

    std::swap (kernelSpectrum, other.kernelSpectrum);
    std::swap (identity, other.identity);
}

void StereoFftConvolver::finishBlock() noexcept
{
    StereoFrame* result = halves[current].data();

    if (identity)
    {
        const std::uint32_t d = centred ? n / 2 : 0;
        std::memset (static_cast<void*> (result), 0, 2 * (std::size_t) n * sizeof (StereoFrame));
        std::memcpy (static_cast<void*> (result + d), input.data(), (std::size_t) n * sizeof (StereoFrame));
    }
    else
    {
        const double scale = 1.0 / (2.0 * n);
        fft.transform (input.data(), inputSpectrum.data(), work.data(), StereoRealFft::forward);
        accumulator.clear();
        fft.convolveAccumulate (inputSpectrum.data(), kernelSpectrum.data(), accumulator.data(), { scale, scale });
        fft.transform (accumulator.data(), result, work.data(), StereoRealFft::backward);
    }

    // The new result becomes previous, and the older one, whose tail is still to be played,
    // becomes current and is overwritten next.
    std::swap (current, previous);
    inputCount = 0;
}

/*
 * Convolves a running signal block by block: process() collects n inputs while playing out earlier
 * results, and finishBlock() turns the full block into 2n output samples. The two result buffers
 * alternate, so each output adds the first half of the latest result to the second half of the one
 * before. setBlockSize() must come before setKernel(), since it sizes the transform and drops the
 * kernel. While the identity flag is set, the kernel spectrum is not read and no transform runs.
 */
#include "dsp/FftConvolver.h"

#include <algorithm>
#include <cstring>

std::uint32_t nextFftSize (std::uint32_t n) noexcept
{
    int bits = 0;

    while (bits < 32 && (std::uint64_t) n >> bits != 0)
        ++bits;

    // The power of two above n bounds the search: 33 has 6 bits, giving 64, which beats 96, while
    // 88 starts from 128 and improves to 96. Below 32 the loop does not run and this value is the
    // answer.
    const std::uint64_t fallback = (std::uint64_t) 1 << bits;
    std::uint64_t best = fallback;

    for (int a = 5; a < bits; ++a)
    {
        for (std::uint64_t p3 = 1; p3 <= n; p3 *= 3)
        {
            for (std::uint64_t p5 = 1; p5 <= n; p5 *= 5)
            {
                const std::uint64_t candidate = ((std::uint64_t) 1 << a) * p3 * p5;

                if (candidate == n)
                    return n;

                if (candidate > n && candidate < best)
                    best = candidate;
            }
        }
    }

    // From 2^31 up the fallback is 2^32, which does not fit the return type.
    return (std::uint32_t) std::min<std::uint64_t> (best, 0xffffffffu);
}

template <typename Lane>
BasicFftConvolver<Lane>::BasicFftConvolver()
{
    setBlockSize (0, false);
}

template <typename Lane>
void BasicFftConvolver<Lane>::setBlockSize (std::uint32_t newN, bool isCentred)
{
    n = newN;
    centred = isCentred;
    inputCount = 0;
    fft.setSize ((int) (2 * n));

    // The kernel is set in place as parameters change; the rest is signal and scratch.
    kernelSpectrum.allocate (2 * (std::uint64_t) n);
    for (auto* b : { &input, &halves[0], &halves[1], &inputSpectrum, &accumulator, &work })
        b->allocate (2 * (std::uint64_t) n, AudioMemory::InChild::zeroed);

    current = 0;
    previous = 1;
    identity = true;
}

template <typename Lane>
void BasicFftConvolver<Lane>::setKernel (const double* taps, std::uint32_t count, double gain)
{
    // Without a transform setup no spectrum can be made, so the convolver stays a plain delay.
    if (count == 0 || fft.getSetup() == nullptr)
    {
        identity = true;
        return;
    }

    // The accumulator is free between blocks (each block step clears it first), so the padded kernel is
    // built there: a kernel change from a parameter setter then allocates nothing on the audio thread.
    auto& padded = accumulator;
    padded.clear();
    // Clamped before the offset is taken, as n - count is unsigned and would wrap. With n = 96, 33
    // centred taps start at 31.
    count = std::min (count, n);
    const std::uint32_t offset = centred ? (n - count) / 2 : 0;

    for (std::uint32_t i = 0; i < count; ++i)
        padded[offset + i] = broadcastLane<Lane> (gain * taps[i]);

    fft.transform (padded.data(), kernelSpectrum.data(), work.data(), BasicRealFft<Lane>::forward);
    identity = false;
}

template <typename Lane>
void BasicFftConvolver<Lane>::process (Lane* samples, std::uint32_t numSamples) noexcept
{
    // At length 0 every run would be 0 samples and the loop would not end; the samples pass
    // unchanged instead.
    if (n == 0)
        return;

    while (numSamples > 0)
    {
        // A run stops at the block boundary, so the buffers change roles only between runs.
        const std::uint32_t run = std::min (numSamples, n - inputCount);
        const Lane* newest = halves[previous].data() + inputCount;
        const Lane* older = halves[current].data() + inputCount + n;
        Lane* collected = input.data() + inputCount;

        // The outputs never include the block the inputs belong to, so reading them before the block step
        // is the same as the per-sample recurrence.
        for (std::uint32_t i = 0; i < run; ++i)
        {
            collected[i] = samples[i];
            samples[i] = newest[i] + older[i];
        }

        samples += run;
        numSamples -= run;
        inputCount += run;

        if (inputCount == n)
            finishBlock();
    }
}

template <typename Lane>
Lane BasicFftConvolver<Lane>::processSample (Lane x) noexcept
{
    process (&x, 1);
    return x;
}

template <typename Lane>
void BasicFftConvolver<Lane>::clear() noexcept
{
    // The collected input needs no zeroing: a full block overwrites it before it is next read.
    inputCount = 0;
    halves[0].clear();
    halves[1].clear();
}

template <typename Lane>
void BasicFftConvolver<Lane>::swapKernel (BasicFftConvolver& other) noexcept
{
    // A spectrum fits only the same length and centring, which fixed its size and tap offset.
    if (other.n != n || other.centred != centred)
        return;

    std::swap (kernelSpectrum, other.kernelSpectrum);
    // The flag travels with the spectrum, which has no meaning while the flag is set.
    std::swap (identity, other.identity);
}

template <typename Lane>
void BasicFftConvolver<Lane>::copyKernel (const BasicFftConvolver& other) noexcept
{
    if (other.n != n || other.centred != centred)
        return;

    if (n > 0)
        std::memcpy (static_cast<void*> (kernelSpectrum.data()), other.kernelSpectrum.data(), 2 * (std::size_t) n * sizeof (Lane));

    identity = other.identity;
}

template <typename Lane>
void BasicFftConvolver<Lane>::finishBlock() noexcept
{
    // The second half of this buffer has just been played out in full, so it can be overwritten.
    Lane* result = halves[current].data();

    if (identity)
    {
        // With n = 96 and centring, the block lands at 48 to 143; its last 48 samples sound one
        // block later through the second half.
        const std::uint32_t d = centred ? n / 2 : 0;
        std::memset (static_cast<void*> (result), 0, 2 * (std::size_t) n * sizeof (Lane));
        std::memcpy (static_cast<void*> (result + d), input.data(), (std::size_t) n * sizeof (Lane));
    }
    else
    {
        // Only the first n inputs are ever written, so the upper n stay zero and the product does
        // not wrap around: n samples with n taps need 2n - 1 places.
        fft.transform (input.data(), inputSpectrum.data(), work.data(), BasicRealFft<Lane>::forward);
        // The next call adds to what is here, which may be the last block's product or
        // setKernel()'s padded taps.
        accumulator.clear();
        // The factor 1 / 2n undoes the gain of a forward and backward transform pair.
        fft.convolveAccumulate (inputSpectrum.data(), kernelSpectrum.data(), accumulator.data(), broadcastLane<Lane> (1.0 / (2.0 * n)));
        fft.transform (accumulator.data(), result, work.data(), BasicRealFft<Lane>::backward);
    }

    // The fresh result becomes the one whose first half plays next.
    std::swap (current, previous);
    inputCount = 0;
}

// The header declares these two extern; another lane type needs its own line here.
template class BasicFftConvolver<double>;
template class BasicFftConvolver<StereoFrame>;

/*
 * Does block arithmetic on interleaved stereo doubles. The plain sums and gains go to JUCE's
 * vector operations as one flat run of 2 x count values, while mid/side gains need both channels
 * of a frame at once and use a loop.
 */
#include "dsp/StereoBlock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>

void StereoBlock::add (const StereoBlock& other) noexcept
{
    juce::FloatVectorOperations::add (data(), other.data(), 2 * count);
}

void StereoBlock::subtract (const StereoBlock& other) noexcept
{
    juce::FloatVectorOperations::subtract (data(), other.data(), 2 * count);
}

void StereoBlock::multiply (double gain) noexcept
{
    juce::FloatVectorOperations::multiply (data(), gain, 2 * count);
}

void StereoBlock::difference (const StereoBlock& other, StereoBlock& out) const noexcept
{
    juce::FloatVectorOperations::subtract (out.data(), data(), other.data(), 2 * count);
    out.count = count;
}

void StereoBlock::applyMidSideGain (double midGain, double sideGain) noexcept
{
    // Written as negated equality so that a NaN gain takes the general path.
    if (! (midGain == sideGain))
    {
        // The 1/2 of the mid and side definitions is folded into the gains. With L = 1, R = 0 and
        // gains 1 and 0, m = 0.5 and s = 0, so both channels become 0.5.
        const auto m = 0.5 * midGain;
        const auto s = 0.5 * sideGain;

        for (int i = 0; i < count; ++i)
        {
            const auto f = frames[i];
            const auto mid = (f.left + f.right) * m;
            const auto side = (f.left - f.right) * s;
            frames[i] = { mid + side, mid - side };
        }
    }
    else if (! (midGain == 1.0))
    {
        multiply (midGain);
    }
}

void StereoBlock::clear() noexcept
{
    // A negative count clears nothing.
    std::fill (frames, frames + std::max (0, count), StereoFrame {});
}

void StereoBlock::copyFrom (const StereoBlock& other) noexcept
{
    count = other.count;
    // Frames past the copied count keep their old contents.
    std::memcpy (frames, other.frames, sizeof (StereoFrame) * (size_t) std::max (0, count));
}

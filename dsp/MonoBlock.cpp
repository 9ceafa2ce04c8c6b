/*
 * Does the block arithmetic with JUCE's vector operations; each operation runs over this block's
 * count, except copyFrom, which first takes over the other block's.
 */
#include "dsp/MonoBlock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstring>

void MonoBlock::add (const MonoBlock& other) noexcept
{
    juce::FloatVectorOperations::add (samples, other.samples, count);
}

void MonoBlock::multiply (double gain) noexcept
{
    juce::FloatVectorOperations::multiply (samples, gain, count);
}

void MonoBlock::difference (const MonoBlock& other, MonoBlock& out) const noexcept
{
    juce::FloatVectorOperations::subtract (out.samples, samples, other.samples, count);
    out.count = count;
}

void MonoBlock::clear() noexcept
{
    // A negative count would turn into a huge size_t, so it is raised to 0 first.
    std::memset (samples, 0, sizeof (double) * (size_t) std::max (0, count));
}

void MonoBlock::copyFrom (const MonoBlock& other) noexcept
{
    count = other.count;
    std::memcpy (samples, other.samples, sizeof (double) * (size_t) std::max (0, count));
}

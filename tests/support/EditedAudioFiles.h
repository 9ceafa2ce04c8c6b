#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>

/** Unusual audio files made from sound ones that JUCE's writers encoded, by the few bytes that make them so. */
namespace testsupport
{
/** The FLAC stream as an encoder that writes to a pipe leaves it: it cannot seek back to fill in the
    stream information's frame sizes, length and audio checksum, which stay 0 ("flac -c -" from standard
    input). */
inline juce::MemoryBlock withFlacLengthLeftOpen (juce::MemoryBlock bytes)
{
    // The stream information follows "fLaC" and its block header: block sizes (4 bytes), frame sizes (6),
    // rate, channels and sample size (28 bits), the length (36 bits), the checksum (16 bytes).
    jassert (bytes.getSize() >= 42);
    auto* b = static_cast<juce::uint8*> (bytes.getData());
    std::fill (b + 12, b + 18, (juce::uint8) 0);
    b[21] &= 0xf0;
    std::fill (b + 22, b + 42, (juce::uint8) 0);
    return bytes;
}
}

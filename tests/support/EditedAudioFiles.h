#pragma once

#include <juce_core/juce_core.h>
#include <ogg/ogg.h>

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

/** The Ogg file with the granule position of its last page (which gives the length a reader announces)
    multiplied by factor, and the page's checksum made to match: a file that claims more audio than its
    pages hold. */
inline juce::MemoryBlock withLastGranuleTimes (juce::MemoryBlock bytes, int factor)
{
    auto* b = static_cast<unsigned char*> (bytes.getData());
    ogg_page last {};
    for (size_t at = 0; at + 27 <= bytes.getSize();)
    {
        ogg_page page {};
        page.header = b + at;
        page.header_len = 27 + b[at + 26];
        page.body = page.header + page.header_len;
        page.body_len = 0;
        for (int i = 0; i < b[at + 26]; ++i)
            page.body_len += b[at + 27 + (size_t) i];
        if (at + (size_t) (page.header_len + page.body_len) > bytes.getSize())
            break;
        last = page;
        at += (size_t) (page.header_len + page.body_len);
    }
    jassert (last.header != nullptr);
    auto granule = (juce::uint64) ogg_page_granulepos (&last) * (juce::uint64) factor;
    for (int i = 0; i < 8; ++i, granule >>= 8)
        last.header[6 + i] = (unsigned char) (granule & 0xff);
    ogg_page_checksum_set (&last);
    return bytes;
}
}

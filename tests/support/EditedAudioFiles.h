#pragma once

#include <juce_core/juce_core.h>
#include <ogg/ogg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

/** Unusual audio files: made from sound ones that JUCE's writers encoded, by the few bytes that make them so,
    or written byte by byte where no encoder would write them. */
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

/** The pages of an Ogg file in order, as libogg's pages over its bytes (a page the end of the file cuts off is
    left out). */
inline std::vector<ogg_page> oggPages (juce::MemoryBlock& bytes)
{
    auto* b = static_cast<unsigned char*> (bytes.getData());
    std::vector<ogg_page> pages;
    for (size_t at = 0; at + 27 <= bytes.getSize();)
    {
        ogg_page page {};
        page.header = b + at;
        page.header_len = 27 + b[at + 26];
        page.body = page.header + page.header_len;
        page.body_len = 0;
        for (int i = 0; i < b[at + 26] && at + 27 + (size_t) i < bytes.getSize(); ++i)
            page.body_len += b[at + 27 + (size_t) i];
        if (at + (size_t) (page.header_len + page.body_len) > bytes.getSize())
            break;
        pages.push_back (page);
        at += (size_t) (page.header_len + page.body_len);
    }
    return pages;
}

/** Two Ogg streams multiplexed into one link, as ffmpeg writes streams it maps beside each other (`-map 0:a
    -map 1:a`): both first pages, then the other pages of each in turn. A decoder reads the first stream. */
inline juce::MemoryBlock multiplexed (juce::MemoryBlock first, juce::MemoryBlock second)
{
    const auto a = oggPages (first), b = oggPages (second);
    juce::MemoryBlock result;
    const auto write = [&result] (const ogg_page& page) {
        result.append (page.header, (size_t) page.header_len);
        result.append (page.body, (size_t) page.body_len);
    };
    jassert (! a.empty() && ! b.empty());
    write (a[0]);
    write (b[0]);
    for (size_t i = 1; i < std::max (a.size(), b.size()); ++i)
    {
        if (i < a.size())
            write (a[i]);
        if (i < b.size())
            write (b[i]);
    }
    return result;
}

/** The Ogg file with the granule positions of its pages replaced by what granuleOf gives for each (its index,
    the number of pages, its granule position), and their checksums made to match: a file whose pages claim
    other frames than their packets hold. */
inline juce::MemoryBlock withGranules (juce::MemoryBlock bytes, const std::function<juce::int64 (size_t, size_t, juce::int64)>& granuleOf)
{
    auto pages = oggPages (bytes);
    for (size_t i = 0; i < pages.size(); ++i)
    {
        auto granule = (juce::uint64) granuleOf (i, pages.size(), (juce::int64) ogg_page_granulepos (&pages[i]));
        for (int k = 0; k < 8; ++k, granule >>= 8)
            pages[i].header[6 + k] = (unsigned char) (granule & 0xff);
        ogg_page_checksum_set (&pages[i]);
    }
    return bytes;
}

/** The Ogg file with its page `index` left out and the sequence numbers of its stream's later pages closed up
    (their checksums made to match): a page missing that no sequence number tells, as a tool that cut pages
    out and numbered them again leaves it. */
inline juce::MemoryBlock withAPageLeftOutUnnumbered (juce::MemoryBlock bytes, size_t index)
{
    auto pages = oggPages (bytes);
    jassert (index < pages.size());
    const auto serial = ogg_page_serialno (&pages[index]);
    juce::MemoryBlock rest;
    for (size_t i = 0; i < pages.size(); ++i)
    {
        if (i == index)
            continue;
        if (i > index && ogg_page_serialno (&pages[i]) == serial)
        {
            const auto sequence = (juce::uint32) ogg_page_pageno (&pages[i]) - 1;
            for (int k = 0; k < 4; ++k)
                pages[i].header[18 + k] = (unsigned char) ((sequence >> (8 * k)) & 0xff);
            ogg_page_checksum_set (&pages[i]);
        }
        rest.append (pages[i].header, (size_t) pages[i].header_len);
        rest.append (pages[i].body, (size_t) pages[i].body_len);
    }
    return rest;
}

/** The Ogg file with `count` false page headers before its page `index` (after its last page where index is
    the number of pages): each a capture pattern and a header that claims a page of 65 kB, whose checksum
    fails, 282 bytes apart, as a capture program left them. */
inline juce::MemoryBlock withFalsePageHeaders (juce::MemoryBlock bytes, size_t index, int count)
{
    const auto pages = oggPages (bytes);
    jassert (index <= pages.size());
    const auto at = index < pages.size() ? (size_t) (pages[index].header - static_cast<unsigned char*> (bytes.getData())) : bytes.getSize();
    juce::MemoryBlock storm;
    for (int i = 0; i < count; ++i)
    {
        juce::uint8 header[27 + 255] {};
        std::memcpy (header, "OggS", 4);
        header[14] = 0x57; // a serial number of its own
        header[26] = 255;
        std::fill (header + 27, header + sizeof (header), (juce::uint8) 255);
        storm.append (header, sizeof (header));
    }
    bytes.insert (storm.getData(), storm.getSize(), at);
    return bytes;
}

/** The WAV file as ffmpeg writes one to a pipe: it cannot seek back to fill in the RIFF and data sizes, which
    stay 0xFFFFFFFF. */
inline juce::MemoryBlock wavAsWrittenToAPipe (juce::MemoryBlock bytes)
{
    auto* b = static_cast<juce::uint8*> (bytes.getData());
    for (size_t at = 12; at + 8 <= bytes.getSize();)
    {
        const auto length = (size_t) b[at + 4] | ((size_t) b[at + 5] << 8) | ((size_t) b[at + 6] << 16) | ((size_t) b[at + 7] << 24);
        if (std::memcmp (b + at, "data", 4) == 0)
        {
            std::fill (b + 4, b + 8, (juce::uint8) 0xff);
            std::fill (b + at + 4, b + at + 8, (juce::uint8) 0xff);
            return bytes;
        }
        at += 8 + length + (length & 1);
    }
    jassertfalse;
    return bytes;
}

/** The AIFF file as ffmpeg writes one to a pipe: the FORM size, the frame count and the sound data size stay 0.
    A writer that fills in what it knows leaves the FORM size that of the chunks before the audio. */
inline juce::MemoryBlock aiffAsWrittenToAPipe (juce::MemoryBlock bytes, bool formSizeOfTheHeader = false)
{
    auto* b = static_cast<juce::uint8*> (bytes.getData());
    std::fill (b + 4, b + 8, (juce::uint8) 0);
    for (size_t at = 12; at + 8 <= bytes.getSize();)
    {
        const auto length = ((size_t) b[at + 4] << 24) | ((size_t) b[at + 5] << 16) | ((size_t) b[at + 6] << 8) | (size_t) b[at + 7];
        if (std::memcmp (b + at, "COMM", 4) == 0)
            std::fill (b + at + 10, b + at + 14, (juce::uint8) 0);
        if (std::memcmp (b + at, "SSND", 4) == 0)
        {
            std::fill (b + at + 4, b + at + 8, (juce::uint8) 0);
            if (formSizeOfTheHeader)
            {
                b[at + 7] = 8; // its offset and block size
                const auto form = at + 16 - 8;
                for (int i = 0; i < 4; ++i)
                    b[4 + i] = (juce::uint8) ((form >> (8 * (3 - i))) & 0xff);
            }
            return bytes;
        }
        at += 8 + length + (length & 1);
    }
    jassertfalse;
    return bytes;
}

/** The WAV file with an empty chunk of padding ("JUNK", size 0) put before its "data" chunk, as some writers
    leave one, the RIFF size grown to cover it. */
inline juce::MemoryBlock withAnEmptyChunkBeforeItsAudio (const juce::MemoryBlock& bytes)
{
    const auto* b = static_cast<const char*> (bytes.getData());
    const char data[] = "data";
    const auto at = (size_t) (std::search (b + 12, b + bytes.getSize(), data, data + 4) - b);
    juce::MemoryBlock edited (b, at);
    edited.append ("JUNK\0\0\0\0", 8);
    edited.append (b + at, bytes.getSize() - at);
    const auto riff = (juce::uint32) edited.getSize() - 8;
    for (int i = 0; i < 4; ++i)
        edited[(size_t) (4 + i)] = (char) ((riff >> (8 * i)) & 0xff);
    return edited;
}

/** The file with a tagger's ID3v1 tag after it: 128 bytes, "TAG" first. */
inline juce::MemoryBlock withId3v1Tag (juce::MemoryBlock bytes)
{
    char tag[128];
    std::fill (std::begin (tag), std::end (tag), ' ');
    std::memcpy (tag, "TAGA title", 10);
    bytes.append (tag, sizeof (tag));
    return bytes;
}

/** The Ogg file with the granule position of its last page (which gives the length a reader announces)
    multiplied by factor, and the page's checksum made to match: a file that claims more audio than its
    pages hold. */
inline juce::MemoryBlock withLastGranuleTimes (juce::MemoryBlock bytes, int factor)
{
    return withGranules (std::move (bytes), [factor] (size_t i, size_t pages, juce::int64 granule) { return i + 1 == pages ? granule * factor : granule; });
}

/** The Ogg file followed by a copy of its last page, next in its stream's sequence, whose granule position
    claims factor times the audio: the decoder takes a stream's length from its last page in the file. */
inline juce::MemoryBlock withAPageAfterTheLastClaiming (juce::MemoryBlock bytes, int factor)
{
    const auto pages = oggPages (bytes);
    jassert (! pages.empty());
    const auto& last = pages.back();
    juce::MemoryBlock copy (last.header, (size_t) last.header_len);
    copy.append (last.body, (size_t) last.body_len);
    auto* b = static_cast<unsigned char*> (copy.getData());
    const auto sequence = (juce::uint32) ogg_page_pageno (&last) + 1;
    for (int k = 0; k < 4; ++k)
        b[18 + k] = (unsigned char) ((sequence >> (8 * k)) & 0xff);
    bytes.append (copy.getData(), copy.getSize());
    return withGranules (std::move (bytes), [factor] (size_t i, size_t count, juce::int64 granule) { return i + 1 == count ? granule * factor : granule; });
}

/** An Ogg Vorbis stream of the file's three headers followed by pages of packets that hold no audio (the
    decoder skips them), whose granule positions claim `claimed` frames in all. */
inline juce::MemoryBlock vorbisHeadersWithoutAudio (juce::MemoryBlock bytes, juce::int64 claimed, int pagesOfNothing = 10)
{
    ogg_sync_state sync;
    ogg_stream_state in, out;
    ogg_sync_init (&sync);
    auto* buffer = ogg_sync_buffer (&sync, (long) bytes.getSize());
    std::memcpy (buffer, bytes.getData(), bytes.getSize());
    ogg_sync_wrote (&sync, (long) bytes.getSize());

    juce::MemoryBlock result;
    const auto write = [&result] (const ogg_page& page) {
        result.append (page.header, (size_t) page.header_len);
        result.append (page.body, (size_t) page.body_len);
    };
    ogg_page page;
    ogg_packet packet;
    int headers = 0;
    bool begun = false;
    while (headers < 3 && ogg_sync_pageout (&sync, &page) == 1)
    {
        if (! begun)
        {
            ogg_stream_init (&in, ogg_page_serialno (&page));
            ogg_stream_init (&out, ogg_page_serialno (&page));
            begun = true;
        }
        ogg_stream_pagein (&in, &page);
        while (headers < 3 && ogg_stream_packetout (&in, &packet) == 1)
        {
            ogg_stream_packetin (&out, &packet);
            // The identification header alone on the first page, the other two on pages of their own.
            if (++headers == 1 || headers == 3)
                while (ogg_stream_flush (&out, &page) != 0)
                    write (page);
        }
    }
    jassert (headers == 3);

    unsigned char nothing[] { 0x7f, 0, 0, 0 }; // a packet whose type bit says header: no audio
    for (int i = 1; i <= pagesOfNothing; ++i)
    {
        ogg_packet p {};
        p.packet = nothing;
        p.bytes = sizeof (nothing);
        p.granulepos = claimed * i / pagesOfNothing;
        p.e_o_s = i == pagesOfNothing ? 1 : 0;
        p.packetno = 2 + i;
        ogg_stream_packetin (&out, &p);
        while (ogg_stream_flush (&out, &page) != 0)
            write (page);
    }
    ogg_stream_clear (&in);
    ogg_stream_clear (&out);
    ogg_sync_clear (&sync);
    return result;
}
/** A FLAC stream written by hand, 16 bits: the stream information, then `frames` frames of blockSize samples
    (lastBlockSize in the last), each channel's subframe as subframeOf gives it (its header first) for the frame
    number and channel. Its length is written, or left open (0) as a pipe leaves it. Each frame's header
    carries its number, or what numberOf gives for it; the frames from damagedFrom on fail their checksum. */
inline juce::MemoryBlock handWrittenFlac (int sampleRate, int channels, int blockSize, int frames, int lastBlockSize, bool lengthWritten,
                                          const std::function<std::vector<juce::uint8> (juce::uint32, int)>& subframeOf,
                                          const std::function<juce::uint32 (juce::uint32)>& numberOf = {},
                                          juce::uint32 damagedFrom = 0xffffffffu)
{
    juce::MemoryOutputStream out;
    out.write ("fLaC", 4);
    const juce::uint8 infoHeader[] { 0x80, 0, 0, 34 }; // the last metadata block, stream information of 34 bytes
    out.write (infoHeader, sizeof (infoHeader));
    out.writeShortBigEndian ((short) blockSize);
    out.writeShortBigEndian ((short) blockSize);
    out.writeRepeatedByte (0, 6); // frame sizes unknown
    // Rate (20 bits), channels - 1 (3), bits - 1 (5), length (36 bits, 0: open); then the checksum, 0 (unknown).
    const auto length = lengthWritten ? (juce::uint64) blockSize * (juce::uint64) (frames - 1) + (juce::uint64) lastBlockSize : 0;
    out.writeInt64BigEndian (
        (juce::int64) (((juce::uint64) sampleRate << 44) | ((juce::uint64) (channels - 1) << 41) | ((juce::uint64) 15 << 36) | length));
    out.writeRepeatedByte (0, 16);

    const auto crc8 = [] (const juce::uint8* data, size_t size) {
        juce::uint8 crc = 0;
        for (size_t i = 0; i < size; ++i)
        {
            crc ^= data[i];
            for (int bit = 0; bit < 8; ++bit)
                crc = (juce::uint8) ((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
        }
        return crc;
    };
    const auto crc16 = [] (const juce::uint8* data, size_t size) {
        juce::uint16 crc = 0;
        for (size_t i = 0; i < size; ++i)
        {
            crc ^= (juce::uint16) (data[i] << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = (juce::uint16) ((crc & 0x8000) != 0 ? (crc << 1) ^ 0x8005 : crc << 1);
        }
        return crc;
    };
    for (juce::uint32 index = 0; index < (juce::uint32) frames; ++index)
    {
        // Sync code, fixed block size; the size in 16 bits after the number; rate and sample size from the
        // stream information; independent channels; the frame number in UTF-8's coding (31 bits at most).
        const auto number = numberOf ? numberOf (index) : index;
        std::vector<juce::uint8> frame { 0xff, 0xf8, 0x70, (juce::uint8) ((channels - 1) << 4) };
        if (number < 0x80)
            frame.push_back ((juce::uint8) number);
        else
        {
            int continuation = number < 0x800 ? 1 : number < 0x10000 ? 2 : number < 0x200000 ? 3 : number < 0x4000000 ? 4 : 5;
            frame.push_back ((juce::uint8) ((0xff00 >> (continuation + 1)) | (number >> (6 * continuation))));
            while (--continuation >= 0)
                frame.push_back ((juce::uint8) (0x80 | ((number >> (6 * continuation)) & 0x3f)));
        }
        const auto size = index + 1 == (juce::uint32) frames ? lastBlockSize : blockSize;
        frame.push_back ((juce::uint8) ((size - 1) >> 8));
        frame.push_back ((juce::uint8) ((size - 1) & 0xff));
        frame.push_back (crc8 (frame.data(), frame.size()));
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto subframe = subframeOf (index, ch);
            frame.insert (frame.end(), subframe.begin(), subframe.end());
        }
        const auto crc = (juce::uint16) (crc16 (frame.data(), frame.size()) ^ (index >= damagedFrom ? 0xffff : 0));
        frame.push_back ((juce::uint8) (crc >> 8));
        frame.push_back ((juce::uint8) (crc & 0xff));
        out.write (frame.data(), frame.size());
    }
    return out.getMemoryBlock();
}

/** A FLAC stream of `frames` frames of 65535 samples of silence in each of `channels` channels, 16 bits, its
    length left open as a pipe leaves it: each frame takes a few bytes (a constant subframe per channel), so a
    file of a few megabytes holds hours, and decoding its frames takes long. Its last `damagedAtTheEnd` frames
    fail their checksum. Where its last frame tells the position of the one before (lastNumberedBack), its
    frames are decoded, all those before it, to find where their order breaks as it is opened. */
inline juce::MemoryBlock denseFlacOfUnknownLength (int sampleRate, int channels, int frames, int damagedAtTheEnd = 0,
                                                   bool lastNumberedBack = false)
{
    constexpr int blockSize = 65535;
    const auto last = (juce::uint32) frames - 1;
    // A constant subframe of the value 0.
    return handWrittenFlac (
        sampleRate, channels, blockSize, frames, blockSize, false, [] (juce::uint32, int) { return std::vector<juce::uint8> { 0, 0, 0 }; },
        [last, lastNumberedBack] (juce::uint32 i) { return lastNumberedBack && i == last ? i - 1 : i; },
        damagedAtTheEnd > 0 ? (juce::uint32) (frames - damagedAtTheEnd) : 0xffffffffu);
}

/** A sound stereo FLAC stream at 44.1 kHz (a tone) whose last 128 bytes begin with "TAG", as an ID3v1 tag does:
    they are samples of its last frame, stored as they are (a verbatim subframe, 16 bits big-endian). Its
    length is written, or left open as a pipe leaves it. */
inline juce::MemoryBlock flacEndingInBytesLikeATag (bool lengthWritten)
{
    constexpr int blockSize = 4096, frames = 3, lastBlockSize = 1000;
    const auto sampleOf = [] (juce::uint32 number, int channel, int i) -> juce::uint16 {
        // The frame ends in the second channel's samples and the checksum (2 bytes): 126 bytes before that
        // end, 63 samples, lie the three bytes.
        if (number + 1 == frames && channel == 1 && i == lastBlockSize - 63)
            return 0x5441; // "TA"
        if (number + 1 == frames && channel == 1 && i == lastBlockSize - 62)
            return 0x4720; // "G "
        const auto at = (int) number * blockSize + i;
        return (juce::uint16) (juce::int16) std::lround (12000.0 * std::sin (0.03 * (channel + 1) * at));
    };
    return handWrittenFlac (44100, 2, blockSize, frames, lastBlockSize, lengthWritten, [&] (juce::uint32 number, int channel) {
        const auto size = number + 1 == frames ? lastBlockSize : blockSize;
        std::vector<juce::uint8> subframe { 0x02 }; // verbatim
        for (int i = 0; i < size; ++i)
        {
            const auto sample = sampleOf (number, channel, i);
            subframe.insert (subframe.end(), { (juce::uint8) (sample >> 8), (juce::uint8) (sample & 0xff) });
        }
        return subframe;
    });
}
}

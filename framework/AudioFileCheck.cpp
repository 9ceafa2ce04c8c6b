#include "framework/AudioFileCheck.h"

#include <array>
#include <cstring>
#include <vector>

namespace
{
bool isFormat (const juce::AudioFormatReader& reader, const juce::AudioFormat& format)
{
    return reader.getFormatName() == format.getFormatName();
}

bool isUncompressed (const juce::AudioFormatReader& reader)
{
    return isFormat (reader, juce::WavAudioFormat()) || isFormat (reader, juce::AiffAudioFormat());
}

bool isOggVorbis (const juce::AudioFormatReader& reader)
{
    return isFormat (reader, juce::OggVorbisAudioFormat());
}

/** The most frames one byte of the file can hold, 0 when unknown. Uncompressed audio stores every frame
    whole. A FLAC frame holds at most 65536 samples and takes at least 8 bytes (header, one constant
    subframe, checksum). A Vorbis packet gives at most 4096 frames (half the largest block) and takes at
    least the byte that gives its size in the Ogg page. */
double maximumFramesPerByte (const juce::AudioFormatReader& reader)
{
    if (isUncompressed (reader))
        return 1.0 / (double) std::max (1u, reader.numChannels * reader.bitsPerSample / 8);
    if (isFormat (reader, juce::FlacAudioFormat()))
        return 65536.0 / 8.0;
    if (isOggVorbis (reader))
        return 4096.0;
    return 0.0;
}

juce::uint32 oggChecksum (const juce::uint8* data, size_t size, juce::uint32 crc) noexcept
{
    static const auto table = []
    {
        std::array<juce::uint32, 256> t {};
        for (juce::uint32 i = 0; i < 256; ++i)
        {
            auto r = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();

    for (size_t i = 0; i < size; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xffu];
    return crc;
}

juce::uint32 readLittleEndian32 (const juce::uint8* p) noexcept
{
    return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24);
}
}

juce::Array<AudioFileCheck::VorbisStream> AudioFileCheck::findVorbisStreams (juce::InputStream& in)
{
    constexpr size_t headerSize = 27;
    juce::Array<VorbisStream> streams;
    std::vector<juce::uint8> buffer;
    size_t start = 0;
    bool endOfStream = false;

    // Makes `need` bytes from `start` on available, unless the stream ends first.
    const auto fill = [&] (size_t need)
    {
        if (start >= 65536 && start >= buffer.size() / 2)
        {
            buffer.erase (buffer.begin(), buffer.begin() + (std::ptrdiff_t) start);
            start = 0;
        }
        while (buffer.size() - start < need && ! endOfStream)
        {
            const auto old = buffer.size();
            buffer.resize (old + 65536);
            const auto got = in.read (buffer.data() + old, 65536);
            buffer.resize (old + (size_t) std::max (0, got));
            endOfStream = got <= 0;
        }
        return buffer.size() - start >= need;
    };

    // Every page the decoder could find: wherever a capture pattern starts a page whose checksum holds.
    while (fill (headerSize))
    {
        const auto* page = buffer.data() + start;
        if (std::memcmp (page, "OggS", 4) != 0 || page[4] != 0)
        {
            ++start;
            continue;
        }

        const size_t segments = page[26];
        if (! fill (headerSize + segments))
            break;
        page = buffer.data() + start;
        size_t bodySize = 0;
        for (size_t i = 0; i < segments; ++i)
            bodySize += page[headerSize + i];
        const auto pageSize = headerSize + segments + bodySize;
        if (! fill (pageSize))
        {
            ++start; // a page cut off by the end of the file is not one
            continue;
        }
        page = buffer.data() + start;

        const juce::uint8 zeros[4] {};
        auto crc = oggChecksum (page, 22, 0);
        crc = oggChecksum (zeros, 4, crc);
        crc = oggChecksum (page + 26, pageSize - 26, crc);
        if (crc != readLittleEndian32 (page + 22))
        {
            ++start;
            continue;
        }

        // The first page of a stream holds its identification header alone: "\1vorbis", version,
        // channels, rate.
        const auto* body = page + headerSize + segments;
        if ((page[5] & 0x02) != 0 && bodySize >= 16 && body[0] == 1 && std::memcmp (body + 1, "vorbis", 6) == 0)
            streams.add ({ (int) body[11], readLittleEndian32 (body + 12) });

        start += pageSize;
    }
    return streams;
}

juce::String AudioFileCheck::check (const juce::AudioFormatReader& reader, const juce::File& file)
{
    if (reader.numChannels < 1 || reader.numChannels > maxChannels)
        return "the file has " + juce::String (reader.numChannels) + " channels (at most " + juce::String (maxChannels) + " can be read)";

    if (isUncompressed (reader) && reader.bitsPerSample != 8 && reader.bitsPerSample != 16
        && reader.bitsPerSample != 24 && reader.bitsPerSample != 32)
        return "the file stores samples of " + juce::String (reader.bitsPerSample) + " bits (8, 16, 24 or 32 can be read)";

    const auto framesPerByte = maximumFramesPerByte (reader);
    if (framesPerByte > 0.0 && (double) reader.lengthInSamples > (double) file.getSize() * framesPerByte)
        return "the file holds less audio than its header says: it is damaged or was cut short";

    if (isOggVorbis (reader))
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return "the file cannot be read";
        // Every stream must be laid out as the one the reader was opened with.
        const VorbisStream opened { (int) reader.numChannels, (juce::uint32) reader.sampleRate };
        for (const auto& s : findVorbisStreams (in))
            if (! (s == opened))
                return "the file chains Ogg streams of different channel counts or sample rates";
    }
    return {};
}

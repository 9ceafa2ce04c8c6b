#include "framework/AudioFileCheck.h"

#include "framework/CheckedAudioReader.h"
#include "framework/FlacFileReader.h"
#include "framework/OutsideFile.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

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
    whole; a FLAC stream as FlacFileReader says. A Vorbis packet gives at most 4096 frames (half the largest
    block) and takes at least the byte that gives its size in the Ogg page. */
double maximumFramesPerByte (const juce::AudioFormatReader& reader)
{
    if (isUncompressed (reader))
        return 1.0 / (double) std::max (1u, reader.numChannels * reader.bitsPerSample / 8);
    if (isFormat (reader, juce::FlacAudioFormat()))
        return FlacFileReader::maxFramesPerByte;
    if (isOggVorbis (reader))
        return 4096.0;
    return 0.0;
}

/** Why the reader cannot read the file's samples at all, empty when it can: other sample sizes read back as
    silence or, in AIFF, divide by zero, and thousands of channels stall JUCE's readers. */
juce::String whyUnreadableLayout (const juce::AudioFormatReader& reader)
{
    if (reader.numChannels < 1 || reader.numChannels > AudioFileCheck::maxChannels)
        return "the file has " + juce::String (reader.numChannels) + " channels (at most " + juce::String (AudioFileCheck::maxChannels)
             + " can be read)";
    if (isUncompressed (reader) && reader.bitsPerSample != 8 && reader.bitsPerSample != 16 && reader.bitsPerSample != 24
        && reader.bitsPerSample != 32)
        return "the file stores samples of " + juce::String (reader.bitsPerSample) + " bits (8, 16, 24 or 32 can be read)";
    return {};
}

/** The frames the audio packets of one Vorbis stream decode to, page by page: the decoder gives a quarter of
    the previous packet's block and a quarter of this one's for each packet after the first, and the block
    size of each packet is the one its mode uses (the setup header says which). */
class VorbisFrameCount
{
public:
    VorbisFrameCount()
    {
        ogg_stream_init (&stream, 0);
        vorbis_info_init (&info);
        vorbis_comment_init (&comment);
    }

    ~VorbisFrameCount()
    {
        ogg_stream_clear (&stream);
        vorbis_comment_clear (&comment);
        vorbis_info_clear (&info);
    }

    VorbisFrameCount (const VorbisFrameCount&) = delete;
    VorbisFrameCount& operator= (const VorbisFrameCount&) = delete;

    /** Starts over on the stream whose first page comes next. */
    void begin (juce::uint32 serial)
    {
        ogg_stream_reset_serialno (&stream, (int) serial);
        vorbis_comment_clear (&comment);
        vorbis_info_clear (&info);
        vorbis_info_init (&info);
        vorbis_comment_init (&comment);
        headers = 0;
        previousBlock = 0;
        audioPackets = false;
        counting = true;
    }

    /** False while the stream's headers are not all in, and once a header or a page could not be taken: its
        frames are then unknown. */
    bool knowsFrames() const noexcept { return counting && headers == 3; }

    /** True once an audio packet of the stream was counted. */
    bool holdsAudio() const noexcept { return audioPackets; }

    /** The frames of the packets that end on page, the stream's next page (its checksum checked). */
    juce::int64 framesEndingOn (juce::uint8* page, size_t headerSize, size_t bodySize)
    {
        ogg_page p { page, (long) headerSize, page + headerSize, (long) bodySize };
        if (! counting || ogg_stream_pagein (&stream, &p) != 0)
        {
            counting = false;
            return 0;
        }
        juce::int64 frames = 0;
        ogg_packet packet;
        for (int got; (got = ogg_stream_packetout (&stream, &packet)) != 0;)
        {
            if (got < 0)
                continue; // a page missing: damage the scan notes itself
            if (headers < 3)
            {
                counting = vorbis_synthesis_headerin (&info, &comment, &packet) == 0;
                ++headers;
                if (! counting)
                    return 0;
                continue;
            }
            // A packet that is not audio is skipped by the decoder.
            if (const auto block = vorbis_packet_blocksize (&info, &packet); block > 0)
            {
                audioPackets = true;
                if (previousBlock > 0)
                    frames += previousBlock / 4 + block / 4;
                previousBlock = block;
            }
        }
        return frames;
    }

private:
    ogg_stream_state stream {};
    vorbis_info info {};
    vorbis_comment comment {};
    int headers = 0;
    long previousBlock = 0;
    bool audioPackets = false;
    bool counting = false;
};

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

juce::int64 readLittleEndian64 (const juce::uint8* p) noexcept
{
    return (juce::int64) ((juce::uint64) readLittleEndian32 (p) | ((juce::uint64) readLittleEndian32 (p + 4) << 32));
}
}

AudioFileCheck::OggScan AudioFileCheck::scanOgg (juce::InputStream& in)
{
    constexpr size_t headerSize = 27;
    OggScan scan;
    auto& streams = scan.streams;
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

    // The Vorbis stream followed for damage: its serial number, rate, the frames decoded to the end of its last
    // page that ended a packet, and that page's sequence number; the frames of the streams before it.
    bool following = false, begun = false;
    juce::uint32 serial = 0, rate = 0, sequence = 0;
    juce::int64 frames = 0, framesBefore = 0;
    // Its packets counted: the frames of those that ended since that page, and where its frames count from
    // in the granule positions (-1 before its first audio page). Once a granule position disagrees with the
    // count, the count alone tells where its packets' audio ends.
    VorbisFrameCount packets;
    juce::int64 framesSince = 0, firstGranule = -1;
    bool claimsDisagree = false;
    // The streams followed to their last page (the decoder would still take a length from a later page of
    // theirs) and where in the file's audio each ended; whether every stream's packets could be counted, and
    // whether one held audio.
    juce::Array<juce::uint32> ended;
    juce::Array<double> endedAt;
    bool allCounted = true, audioFound = false;
    double skippedFrom = -1.0; // where bytes that are no page began, once a stream has begun
    const auto now = [&] { return rate > 0 ? (double) (framesBefore + frames) / rate : 0.0; };
    // Damage found later in the file may stop the decoder's audio earlier (a stream that repeats an earlier
    // one's serial number).
    const auto damageAt = [&] (double seconds) {
        if (scan.audioStopsAt < 0.0 || seconds < scan.audioStopsAt)
            scan.audioStopsAt = seconds;
    };
    const auto skip = [&] {
        if (begun && skippedFrom < 0.0)
            skippedFrom = now();
        ++start;
    };
    // The followed stream ends: at its last page, or where the file or the next stream cuts it off.
    const auto endStream = [&] {
        if (claimsDisagree)
            damageAt (now());
        allCounted = allCounted && packets.knowsFrames();
        audioFound = audioFound || packets.holdsAudio();
    };

    // Every page the decoder could find: wherever a capture pattern starts a page whose checksum holds.
    while (fill (headerSize))
    {
        const auto* page = buffer.data() + start;
        if (std::memcmp (page, "OggS", 4) != 0 || page[4] != 0)
        {
            skip();
            continue;
        }

        const size_t segments = page[26];
        if (! fill (headerSize + segments))
        {
            if (begun)
                damageAt (now()); // a page cut off by the end of the file
            break;
        }
        page = buffer.data() + start;
        size_t bodySize = 0;
        for (size_t i = 0; i < segments; ++i)
            bodySize += page[headerSize + i];
        const auto pageSize = headerSize + segments + bodySize;
        if (! fill (pageSize))
        {
            if (begun)
                damageAt (now()); // a page cut off by the end of the file is not one
            skip();
            continue;
        }
        page = buffer.data() + start;

        const juce::uint8 zeros[4] {};
        auto crc = oggChecksum (page, 22, 0);
        crc = oggChecksum (zeros, 4, crc);
        crc = oggChecksum (page + 26, pageSize - 26, crc);
        if (crc != readLittleEndian32 (page + 22))
        {
            skip();
            continue;
        }

        if (skippedFrom >= 0.0)
        {
            damageAt (skippedFrom); // bytes that are no page, between two pages
            skippedFrom = -1.0;
        }

        // The first page of a stream holds its identification header alone: "\1vorbis", version,
        // channels, rate.
        const auto* body = page + headerSize + segments;
        const auto pageSerial = readLittleEndian32 (page + 14);
        const auto pageSequence = readLittleEndian32 (page + 18);
        if ((page[5] & 0x02) != 0 && bodySize >= 16 && body[0] == 1 && std::memcmp (body + 1, "vorbis", 6) == 0)
        {
            streams.add ({ (int) body[11], readLittleEndian32 (body + 12) });
            // A stream of an earlier one's serial number (`cat a.ogg a.ogg`) is no new link to the decoder: it
            // takes the two, and what lies between, for one stream, whose length and position are then the
            // earlier one's claims. Its audio is that stream's up to where the earlier one ends.
            if (const auto earlier = ended.indexOf (pageSerial); earlier >= 0)
                damageAt (endedAt[earlier]);
            // The next link of a chain; a stream multiplexed beside the followed one (its first page comes
            // before any audio of the followed one) is left to the decoder.
            const bool audioBegun = firstGranule >= 0;
            if (following && audioBegun)
            {
                damageAt (now()); // the followed stream never reached its last page
                endStream();
            }
            if (! following || audioBegun)
            {
                following = begun = true;
                serial = pageSerial;
                rate = readLittleEndian32 (body + 12);
                sequence = pageSequence;
                framesBefore += frames;
                frames = 0;
                packets.begin (pageSerial);
                packets.framesEndingOn (buffer.data() + start, headerSize + segments, bodySize);
                framesSince = 0;
                firstGranule = -1;
                claimsDisagree = false;
            }
        }
        else if (following && pageSerial == serial)
        {
            if (pageSequence != sequence + 1)
                damageAt (now()); // a page of the stream is missing
            sequence = pageSequence;
            // Audio begins on a page of its own, after the headers.
            const bool audio = packets.knowsFrames();
            framesSince += packets.framesEndingOn (buffer.data() + start, headerSize + segments, bodySize);
            const bool last = (page[5] & 0x04) != 0;
            // A granule position claims the frames decoded up to the page's last packet (-1: none ends on it).
            // The decoder keeps its position by these claims (JUCE's reader seeks wherever the two disagree,
            // repeating or skipping audio) and takes the stream's length from its last page in the file.
            if (const auto granule = readLittleEndian64 (page + 6); granule != -1)
            {
                if (! audio || ! packets.knowsFrames())
                {
                    frames = std::max<juce::int64> (0, granule); // the headers' pages, or packets that cannot be counted
                }
                else
                {
                    // The first audio page may count from a later start than 0 (a stream cut out of a longer
                    // one); every later page claims exactly the frames of the packets up to it, but the last,
                    // which may claim fewer (its end trimmed), though not fewer than the page before.
                    // The decoder's position, and so the audio JUCE's reader reads, parts from the stream's at
                    // the first page that claims other frames (a page missing though the sequence numbers go
                    // on, claims edited): its audio stops where the page before ends. A last page that claims
                    // more only lengthens the stream, whose packets are all read: their audio stops at their end.
                    const auto counted = frames + framesSince;
                    bool disagrees = false;
                    if (granule < 0)
                        disagrees = true;
                    else if (firstGranule < 0)
                        firstGranule = std::max<juce::int64> (0, granule - framesSince);
                    else if (const auto claimed = granule - firstGranule; last && claimed > counted)
                        claimsDisagree = true;
                    else
                        disagrees = last ? claimed < frames : claimed != counted;
                    if (disagrees)
                        damageAt (now());
                    claimsDisagree = claimsDisagree || disagrees;
                    frames = claimsDisagree ? counted : granule - firstGranule;
                }
                framesSince = 0;
            }
            if (last)
            {
                following = false;
                endStream();
                if (! ended.contains (serial))
                {
                    ended.add (serial);
                    endedAt.add (now());
                }
            }
        }
        else if (const auto earlier = ended.indexOf (pageSerial); earlier >= 0)
        {
            damageAt (endedAt[earlier]); // a page of a stream after its last one: the decoder would take its claim as the length
        }

        start += pageSize;
    }

    if (following)
    {
        damageAt (now()); // the file ends before the stream's last page
        endStream();
    }
    scan.holdsNoAudio = begun && allCounted && ! audioFound;
    return scan;
}

namespace
{
/** A WAV or AIFF file as a streaming writer leaves it when it cannot seek back to fill in its sizes (written
    to a pipe): ffmpeg's WAV says 0xFFFFFFFF for the RIFF and data sizes, its AIFF 0 for the FORM and sound
    data sizes and the frame count; writers that fill in what they know leave 0 for the audio alone. Its
    audio runs to the end of the file, as common readers take it: this stream reads the file with those sizes
    filled in, so that JUCE's readers and the chunk walks that check what they will do read the same. A file
    whose sizes are real, if too large, is read as it is (and refused as cut short). */
class SizesFilledIn final : public juce::InputStream
{
public:
    /** source with its open sizes filled in, or source itself when none is open. */
    static std::unique_ptr<juce::InputStream> of (std::unique_ptr<juce::InputStream> source)
    {
        if (source == nullptr)
            return source;
        auto fields = openSizes (*source);
        source->setPosition (0);
        if (fields.empty())
            return source;
        return std::unique_ptr<juce::InputStream> (new SizesFilledIn (std::move (source), std::move (fields)));
    }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return source->setPosition (position); }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        const auto from = source->getPosition();
        const auto got = source->read (destBuffer, maxBytesToRead);
        for (const auto& field : fields)
            for (int i = 0; i < 4; ++i)
                if (const auto at = field.position + i - from; at >= 0 && at < got)
                    static_cast<juce::uint8*> (destBuffer)[at] = field.bytes[i];
        return got;
    }

private:
    struct Field
    {
        juce::int64 position;
        juce::uint8 bytes[4];
    };

    SizesFilledIn (std::unique_ptr<juce::InputStream> s, std::vector<Field> f) : source (std::move (s)), fields (std::move (f)) {}

    static Field field (juce::int64 position, juce::uint64 value, bool bigEndian)
    {
        Field f { position, {} };
        for (int i = 0; i < 4; ++i)
            f.bytes[bigEndian ? 3 - i : i] = (juce::uint8) ((value >> (8 * i)) & 0xff);
        return f;
    }

    /** The size fields a streaming writer left open, with the values the file's bytes give them; none when
        the sizes are real or the file is neither. */
    static std::vector<Field> openSizes (juce::InputStream& in)
    {
        const auto size = in.getTotalLength();
        const auto readAt = [&in] (juce::int64 position, juce::uint8* bytes, int count) {
            return in.setPosition (position) && in.read (bytes, count) == count;
        };
        const auto littleEndian = [] (const juce::uint8* p) { return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24); };
        const auto bigEndian = [] (const juce::uint8* p) { return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | (juce::uint32) p[3]; };
        const auto isOpen = [] (juce::uint32 value) { return value == 0 || value == 0xffffffffu; };
        const auto fits = [] (juce::int64 value) { return value >= 0 && value < 0xffffffffll; };

        juce::uint8 head[12];
        if (size < 12 || size >= 0xffffffffll || ! readAt (0, head, 12))
            return {};
        const bool wav = std::memcmp (head, "RIFF", 4) == 0 && std::memcmp (head + 8, "WAVE", 4) == 0;
        const bool aiff = std::memcmp (head, "FORM", 4) == 0 && (std::memcmp (head + 8, "AIFF", 4) == 0 || std::memcmp (head + 8, "AIFC", 4) == 0);
        if (! wav && ! aiff)
            return {};
        const auto outer = wav ? littleEndian (head + 4) : bigEndian (head + 4);

        // The chunks up to the audio's, whose sizes are real (the writer knew them).
        juce::int64 frameCountAt = -1, frameBytes = 0;
        for (juce::int64 at = 12; at + 8 <= size;)
        {
            juce::uint8 chunk[8];
            if (! readAt (at, chunk, 8))
                return {};
            const auto length = wav ? littleEndian (chunk + 4) : bigEndian (chunk + 4);
            if (aiff && std::memcmp (chunk, "COMM", 4) == 0)
            {
                juce::uint8 comm[8];
                if (length < 18 || ! readAt (at + 8, comm, 8))
                    return {};
                frameCountAt = at + 10;
                frameBytes = ((juce::int64) ((comm[0] << 8) | comm[1]) * ((comm[6] << 8) | comm[7])) / 8;
                if (bigEndian (comm + 2) != 0)
                    return {}; // a frame count written: the sizes are real
            }
            if (wav && std::memcmp (chunk, "data", 4) == 0)
            {
                const auto audio = at + 8;
                if (! isOpen (length) || ! (isOpen (outer) || outer + 8 <= audio) || size <= audio)
                    return {};
                return { field (4, (juce::uint64) size - 8, false), field (at + 4, (juce::uint64) (size - audio), false) };
            }
            if (aiff && std::memcmp (chunk, "SSND", 4) == 0)
            {
                juce::uint8 offset[4];
                if (length > 8 || frameCountAt < 0 || frameBytes <= 0 || ! readAt (at + 8, offset, 4))
                    return {};
                const auto audio = at + 16 + bigEndian (offset);
                if (! (isOpen (outer) || outer + 8 <= at + 16) || size <= audio || ! fits ((size - audio) / frameBytes))
                    return {};
                return { field (4, (juce::uint64) size - 8, true), field (frameCountAt, (juce::uint64) ((size - audio) / frameBytes), true),
                         field (at + 4, (juce::uint64) (size - at - 8), true) };
            }
            at += 8 + (juce::int64) length + (length & 1);
        }
        return {};
    }

    const std::unique_ptr<juce::InputStream> source;
    const std::vector<Field> fields;
};
}

namespace
{
/** Chunk headers of a file, read as JUCE's readers read them: bytes past the end read as zeros. */
class ChunkReader
{
public:
    explicit ChunkReader (const juce::File& file) : in (openFile (file)), size (in != nullptr ? in->getTotalLength() : 0) {}

    bool openedOk() const { return in != nullptr; }
    juce::int64 getSize() const { return size; }
    juce::int64 getPosition() const { return position; }
    void setPosition (juce::int64 p) { position = p; }

    juce::uint32 readId() { return readBigEndian (4); }
    juce::uint64 readLittleEndian (int bytes) { return reversed (readBigEndian (bytes), bytes); }

    juce::uint64 readBigEndian (int bytes)
    {
        juce::uint8 data[8] {};
        if (position >= 0 && position < size && in->setPosition (position))
            in->read (data, bytes);
        position += bytes;
        juce::uint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | data[i];
        return value;
    }

    static constexpr juce::uint32 id (const char* name)
    {
        return ((juce::uint32) (juce::uint8) name[0] << 24) | ((juce::uint32) (juce::uint8) name[1] << 16)
             | ((juce::uint32) (juce::uint8) name[2] << 8) | (juce::uint32) (juce::uint8) name[3];
    }

private:
    static juce::uint64 reversed (juce::uint64 value, int bytes)
    {
        juce::uint64 result = 0;
        for (int i = 0; i < bytes; ++i, value >>= 8)
            result = (result << 8) | (value & 0xff);
        return result;
    }

    static std::unique_ptr<juce::InputStream> openFile (const juce::File& file)
    {
        juce::String whyNot;
        return SizesFilledIn::of (OutsideFile::open (file, whyNot));
    }

    const std::unique_ptr<juce::InputStream> in;
    const juce::int64 size;
    juce::int64 position = 0;
};

juce::String oversizedChunk (juce::uint32 chunk)
{
    const char name[] { (char) (chunk >> 24), (char) (chunk >> 16), (char) (chunk >> 8), (char) chunk, 0 };
    return "its \"" + juce::String (name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ")
         + "\" chunk claims more bytes than the file holds: it is damaged";
}

juce::String checkWavChunks (ChunkReader& r)
{
    using C = ChunkReader;
    const auto first = r.readId();
    const bool rf64 = first == C::id ("RF64");
    juce::uint64 end = 0;
    if (rf64)
        r.readBigEndian (4);
    else if (first == C::id ("RIFF"))
        end = r.readLittleEndian (4) + 8;
    else
        return {};

    const auto riffStart = r.getPosition();
    if (r.readId() != C::id ("WAVE"))
        return {};

    juce::uint64 dataLength = 0;
    if (rf64)
    {
        if (r.readId() != C::id ("ds64"))
            return {};
        const auto length = r.readLittleEndian (4);
        if (length < 28)
            return {};
        const auto chunkEnd = r.getPosition() + (juce::int64) (length + (length & 1));
        end = r.readLittleEndian (8) + (juce::uint64) riffStart;
        dataLength = r.readLittleEndian (8);
        r.setPosition (chunkEnd);
    }

    // Every chunk the reader could visit (it may stop earlier, never later).
    while ((juce::uint64) r.getPosition() < end && r.getPosition() < r.getSize())
    {
        const auto type = r.readId();
        const auto length = r.readLittleEndian (4);
        const auto start = r.getPosition();
        auto chunkEnd = start + (juce::int64) (length + (length & 1));

        const bool buffered = type == C::id ("bext") || type == C::id ("smpl") || type == C::id ("inst")
                           || type == C::id ("INST") || type == C::id ("cue ");
        if (buffered && (juce::int64) length > r.getSize() - start)
            return oversizedChunk (type);

        if (type == C::id ("data") && rf64 && (juce::int64) dataLength > 0)
            chunkEnd = start + (juce::int64) (dataLength + (dataLength & 1));
        r.setPosition (chunkEnd);
    }
    return {};
}

juce::String checkAiffChunks (ChunkReader& r)
{
    using C = ChunkReader;
    if (r.readId() != C::id ("FORM"))
        return {};
    const auto length = (juce::int32) (juce::uint32) r.readBigEndian (4);
    const auto end = r.getPosition() + length;
    const auto type = r.readId();
    if (type != C::id ("AIFF") && type != C::id ("AIFC"))
        return {};

    while (r.getPosition() < end && r.getPosition() < r.getSize())
    {
        const auto chunk = r.readId();
        const auto chunkLength = r.readBigEndian (4);
        const auto start = r.getPosition();
        const auto chunkEnd = start + (juce::int64) chunkLength;

        if (chunk == C::id ("INST") && (juce::int64) chunkLength > r.getSize() - start)
            return oversizedChunk (chunk);
        r.setPosition (chunkEnd + (chunkEnd & 1));
    }
    return {};
}
}

namespace
{
/** The stream an uncompressed file's reader reads through, noting where a read first came back short. */
class WatchedStream final : public juce::InputStream
{
public:
    explicit WatchedStream (std::unique_ptr<juce::InputStream> s) : source (std::move (s)) {}

    /** Forgets what was seen: the next seek is the start of a read. */
    void restart() noexcept
    {
        firstSeek = -1;
        shortReadEnd = -1;
    }

    juce::int64 firstSeek = -1;    // where the read began
    juce::int64 shortReadEnd = -1; // where the bytes ran out, -1 while none did

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }

    bool setPosition (juce::int64 position) override
    {
        if (firstSeek < 0)
            firstSeek = position;
        return source->setPosition (position);
    }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        const auto got = source->read (destBuffer, maxBytesToRead);
        if (got < maxBytesToRead && shortReadEnd < 0)
            shortReadEnd = source->getPosition();
        return got;
    }

private:
    const std::unique_ptr<juce::InputStream> source;
};

/** JUCE's WAV or AIFF reader, whose reads fail where the file holds fewer bytes than the header announced,
    however they came to be missing (the file cut short while it is read among them): JUCE's readers fill
    them in with zeros. They seek to the first frame asked for and read on from there. */
class UncompressedReader final : public CheckedAudioReader
{
public:
    UncompressedReader (std::unique_ptr<juce::AudioFormatReader> r, WatchedStream& s)
        : CheckedAudioReader (nullptr, r->getFormatName()), source (std::move (r)), stream (s)
    {
        sampleRate = source->sampleRate;
        bitsPerSample = source->bitsPerSample;
        lengthInSamples = source->lengthInSamples;
        numChannels = source->numChannels;
        usesFloatingPointData = source->usesFloatingPointData;
        metadataValues = source->metadataValues;
    }

    /** Notes where the file's bytes end, when that is before the length its header announces: from where the
        reader finds the first frame, and the file's size. Reads one frame, so only for a layout it reads. */
    void noteWhereTheBytesEnd()
    {
        if (lengthInSamples <= 0)
            return;
        std::vector<int> frame (numChannels);
        std::vector<int*> channels;
        for (auto& sample : frame)
            channels.push_back (&sample);
        if (! readSamples (channels.data(), (int) numChannels, 0, 0, 1) || stream.firstSeek < 0)
            return;
        const auto held = std::max<juce::int64> (0, stream.getTotalLength() - stream.firstSeek) / bytesPerFrame();
        if (held < lengthInSamples)
            failAt (held);
    }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                      int numSamples) override
    {
        stream.restart();
        if (! source->readSamples (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples))
        {
            failAt (startSampleInFile);
            return false;
        }
        if (stream.shortReadEnd < 0)
            return true;
        const auto whole = stream.firstSeek >= 0 ? std::max<juce::int64> (0, stream.shortReadEnd - stream.firstSeek) / bytesPerFrame() : 0;
        failAt (startSampleInFile + whole);
        return false;
    }

private:
    juce::int64 bytesPerFrame() const noexcept { return std::max (1u, numChannels * bitsPerSample / 8); }

    const std::unique_ptr<juce::AudioFormatReader> source; // owns the stream
    WatchedStream& stream;
};
}

std::unique_ptr<juce::AudioFormatReader> AudioFileCheck::openReader (juce::AudioFormatManager& formats, const juce::File& file,
                                                                   juce::String& whyNot, const std::function<bool()>& shouldStop,
                                                                   double longestSeconds)
{
    whyNot = OutsideFile::checkRegular (file);
    if (whyNot.isNotEmpty())
        return {};

    // As AudioFormatManager::createReaderFor (File) tries them: each format that takes the file's
    // extension, on a fresh stream.
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;
        auto in = OutsideFile::open (file, whyNot);
        if (in == nullptr)
            return {};
        // Read so that damage fails the read instead of sounding as silence: FLAC through libFLAC, WAV and
        // AIFF with their bytes counted.
        if (dynamic_cast<juce::FlacAudioFormat*> (format) != nullptr)
        {
            if (auto reader = FlacFileReader::open (std::move (in), shouldStop, longestSeconds))
                return reader;
            if (shouldStop && shouldStop())
                return {};
            continue;
        }
        const bool uncompressed = dynamic_cast<juce::WavAudioFormat*> (format) != nullptr || dynamic_cast<juce::AiffAudioFormat*> (format) != nullptr;
        auto watched = uncompressed ? std::make_unique<WatchedStream> (SizesFilledIn::of (std::move (in))) : nullptr;
        auto* stream = watched.get();
        std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (uncompressed ? watched.release() : in.release(), true));
        if (reader == nullptr)
            continue;
        // (A WAV file may hold Ogg Vorbis, which JUCE's Vorbis reader reads, and in pieces of its own.)
        if (uncompressed && isUncompressed (*reader))
        {
            auto checked = std::make_unique<UncompressedReader> (std::move (reader), *stream);
            // A file cut short before it is opened is refused with the time where its audio stops.
            if (whyUnreadableLayout (*checked).isEmpty())
                checked->noteWhereTheBytesEnd();
            return checked;
        }
        return reader;
    }
    return {};
}

juce::String AudioFileCheck::checkHeader (const juce::File& file)
{
    ChunkReader wav (file);
    if (! wav.openedOk())
        return {}; // the decoder says why it cannot open it
    if (const auto why = checkWavChunks (wav); why.isNotEmpty())
        return why;
    ChunkReader aiff (file);
    return checkAiffChunks (aiff);
}

juce::String AudioFileCheck::check (const juce::AudioFormatReader& reader, const juce::File& file)
{
    if (const auto why = whyUnreadableLayout (reader); why.isNotEmpty())
        return why;

    // Refused with the time where the audio stops, as every damaged or cut file is: found as the file was
    // opened (from the bytes of an uncompressed file, a count of a FLAC stream's frames) or by the scan of an
    // Ogg file.
    if (const auto* checked = dynamic_cast<const CheckedAudioReader*> (&reader); checked != nullptr && checked->getFailedFrame() >= 0)
        return "its " + CheckedAudioReader::describeReadFailure (reader, 0);

    if (isOggVorbis (reader))
    {
        juce::String whyNot;
        const auto in = OutsideFile::open (file, whyNot);
        if (in == nullptr)
            return "the file " + whyNot;
        // Every stream must be laid out as the one the reader was opened with.
        const VorbisStream opened { (int) reader.numChannels, (juce::uint32) reader.sampleRate };
        const auto scan = scanOgg (*in);
        for (const auto& s : scan.streams)
            if (! (s == opened))
                return "the file chains Ogg streams of different channel counts or sample rates";
        if (scan.audioStopsAt >= 0.0 && scan.holdsNoAudio)
            return "the file holds no audio: its pages claim audio that they do not hold";
        if (scan.audioStopsAt >= 0.0)
            return "its audio stops at " + juce::String (scan.audioStopsAt, 2) + " s (the file is damaged or was cut short)";
    }

    // A reader that cannot tell where (JUCE's own, not made by openReader) still never reads the silence.
    const auto framesPerByte = maximumFramesPerByte (reader);
    if (framesPerByte > 0.0 && (double) reader.lengthInSamples > (double) file.getSize() * framesPerByte)
        return "the file holds less audio than its header says: it is damaged or was cut short";
    return {};
}

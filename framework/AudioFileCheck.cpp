#include "framework/AudioFileCheck.h"

#include "framework/CheckedAudioReader.h"
#include "framework/FlacFileReader.h"
#include "framework/OutsideFile.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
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

/** The checksums of Ogg pages (CRC-32 of polynomial 0x04c11db7, neither reflected nor inverted, the page's own
    checksum field taken as zeros) among bytes taken in order, each byte run through the checksum once however
    many pages that might begin before it claim it; and the sums of those bytes, for segment tables.
    Checksumming each page that may begin at a capture pattern, as libogg's sync does, cost 65 kB for each
    false capture pattern that claims 65 kB: a few megabytes of them took half a minute. The checksum of bytes
    a then b is that of a moved on by as many zero bytes as b holds, plus that of b alone, and moving on by n
    zero bytes multiplies by x^(8n) modulo the polynomial: so the running checksum of the bytes taken, kept at
    each of them, gives that of any stretch of them at the cost of one multiplication. */
class OggChecksums
{
public:
    /** Takes the next bytes. */
    void take (const juce::uint8* data, size_t size)
    {
        const auto& t = table();
        const auto old = running.size();
        running.resize (old + size);
        sums.resize (old + size);
        auto crc = running[old - 1];
        auto sum = sums[old - 1];
        for (size_t i = 0; i < size; ++i)
        {
            running[old + i] = crc = (crc << 8) ^ t[((crc >> 24) ^ data[i]) & 0xffu];
            sums[old + i] = sum += data[i];
        }
        taken += (juce::int64) size;
    }

    /** Forgets the first `count` bytes taken (those left are counted from 0 again). */
    void forget (size_t count)
    {
        running.erase (running.begin(), running.begin() + (std::ptrdiff_t) count);
        sums.erase (sums.begin(), sums.begin() + (std::ptrdiff_t) count);
    }

    /** The sum of `count` bytes from `at` on. */
    size_t sum (size_t at, size_t count) const noexcept { return sums[at + count] - sums[at]; }

    /** The checksum of the page of `size` bytes (at least 27, at most maxPageSize) that begins `at` bytes into
        those taken, whose bytes page points to. */
    juce::uint32 ofPage (const juce::uint8* page, size_t at, size_t size)
    {
        jassert (size >= 27 && size <= maxPageSize && at + size < running.size());
        // The page as it is: the running checksum at its end, less that at its start moved on past it. Less
        // its checksum field (bytes 22 to 25): those four bytes alone, moved on past the rest.
        const auto& t = table();
        juce::uint32 field = 0;
        for (size_t i = 22; i < 26; ++i)
            field = (field << 8) ^ t[((field >> 24) ^ page[i]) & 0xffu];
        taken += 4;
        return times (past26 (running[at]) ^ field, zeroBytes()[size - 26]) ^ running[at + size];
    }

    /** Bytes run through the checksum table so far: every byte taken, and each page's checksum field. */
    juce::int64 bytesChecksummed() const noexcept { return taken; }

    static constexpr size_t maxPageSize = 27 + 255 + 255 * 255;

private:
    static constexpr juce::uint32 polynomial = 0x04c11db7u;

    static const std::array<juce::uint32, 256>& table()
    {
        static const auto t = []
        {
            std::array<juce::uint32, 256> bytes {};
            for (juce::uint32 i = 0; i < 256; ++i)
            {
                auto r = i << 24;
                for (int bit = 0; bit < 8; ++bit)
                    r = (r & 0x80000000u) != 0 ? (r << 1) ^ polynomial : r << 1;
                bytes[i] = r;
            }
            return bytes;
        }();
        return t;
    }

    /** x^(8n) modulo the polynomial, for every n a page's bytes after its first 26 can number. */
    static const std::vector<juce::uint32>& zeroBytes()
    {
        static const auto powers = []
        {
            std::vector<juce::uint32> p (maxPageSize - 26 + 1);
            const auto& t = table();
            p[0] = 1;
            for (size_t n = 1; n < p.size(); ++n)
                p[n] = (p[n - 1] << 8) ^ t[p[n - 1] >> 24];
            return p;
        }();
        return powers;
    }

    /** c moved on by 26 zero bytes, by tables of it for each of its bytes. */
    static juce::uint32 past26 (juce::uint32 c) noexcept
    {
        static const auto tables = []
        {
            std::array<std::array<juce::uint32, 256>, 4> byPlace {};
            for (juce::uint32 place = 0; place < 4; ++place)
                for (juce::uint32 value = 0; value < 256; ++value)
                    byPlace[place][value] = times (value << (8 * place), zeroBytes()[26]);
            return byPlace;
        }();
        return tables[0][c & 0xffu] ^ tables[1][(c >> 8) & 0xffu] ^ tables[2][(c >> 16) & 0xffu] ^ tables[3][c >> 24];
    }

    /** a * b modulo the polynomial, four bits of a at a time. */
    static juce::uint32 times (juce::uint32 a, juce::uint32 b) noexcept
    {
        // b times each four-bit value, and the polynomial's remainder of each four bits pushed out at the top.
        static const auto overflow = []
        {
            std::array<juce::uint32, 16> r {};
            for (juce::uint32 v = 0; v < 16; ++v)
                for (int bit = 0; bit < 4; ++bit)
                    if (((v >> bit) & 1u) != 0)
                        r[v] ^= timesX (polynomial, bit);
            return r;
        }();
        const auto b2 = timesX (b, 1), b4 = timesX (b2, 1), b8 = timesX (b4, 1);
        const juce::uint32 multiples[16] { 0,      b,      b2,          b2 ^ b,      b4,          b4 ^ b,      b4 ^ b2,      b4 ^ b2 ^ b,
                                           b8,     b8 ^ b, b8 ^ b2,     b8 ^ b2 ^ b, b8 ^ b4,     b8 ^ b4 ^ b, b8 ^ b4 ^ b2, b8 ^ b4 ^ b2 ^ b };
        juce::uint32 product = 0;
        for (int shift = 28; shift >= 0; shift -= 4)
            product = (product << 4) ^ overflow[product >> 28] ^ multiples[(a >> shift) & 0xfu];
        return product;
    }

    /** c * x^n modulo the polynomial, for small n. */
    static juce::uint32 timesX (juce::uint32 c, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            c = (c << 1) ^ ((c >> 31) != 0 ? polynomial : 0u);
        return c;
    }

    std::vector<juce::uint32> running { 0 }; // running[i]: the checksum of the bytes before byte i
    std::vector<juce::uint32> sums { 0 };    // sums[i]: the sum of the bytes before byte i
    juce::int64 taken = 0;
};

juce::uint32 readLittleEndian32 (const juce::uint8* p) noexcept
{
    return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24);
}

juce::int64 readLittleEndian64 (const juce::uint8* p) noexcept
{
    return (juce::int64) ((juce::uint64) readLittleEndian32 (p) | ((juce::uint64) readLittleEndian32 (p + 4) << 32));
}
}

AudioFileCheck::OggScan AudioFileCheck::scanOgg (juce::InputStream& in, const std::function<bool()>& shouldStop)
{
    constexpr size_t headerSize = 27;
    OggScan scan;
    auto& streams = scan.streams;
    std::vector<juce::uint8> buffer;
    OggChecksums checksums; // of the bytes in buffer
    size_t start = 0;
    auto bufferAt = std::max<juce::int64> (0, in.getPosition()); // where in the stream buffer begins
    bool endOfStream = false;
    size_t readSinceAsked = 0;

    // Makes `need` bytes from `start` on available, unless the stream ends first (or a stop ends the scan: a
    // gigabyte takes seconds).
    const auto fill = [&] (size_t need)
    {
        if (buffer.size() - start >= need)
            return true;
        if (readSinceAsked >= (1u << 20))
        {
            readSinceAsked = 0;
            if (shouldStop && shouldStop())
            {
                scan.stopped = true;
                endOfStream = true;
                return false;
            }
        }
        if (start >= 65536 && start >= buffer.size() / 2)
        {
            buffer.erase (buffer.begin(), buffer.begin() + (std::ptrdiff_t) start);
            checksums.forget (start);
            bufferAt += (juce::int64) start;
            start = 0;
        }
        while (buffer.size() - start < need && ! endOfStream)
        {
            const auto old = buffer.size();
            buffer.resize (old + 65536);
            const auto got = in.read (buffer.data() + old, 65536);
            readSinceAsked += 65536;
            buffer.resize (old + (size_t) std::max (0, got));
            checksums.take (buffer.data() + old, buffer.size() - old);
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
            // On to where a capture pattern may begin.
            skip();
            const auto* next = std::memchr (buffer.data() + start, 'O', buffer.size() - start);
            start = next != nullptr ? (size_t) (static_cast<const juce::uint8*> (next) - buffer.data()) : buffer.size();
            continue;
        }

        // A page cut off by the end of the file is no page: within a stream, the file ends before its last page
        // (said below); after the last page, it is bytes after the audio (a capture program's false page
        // headers among them), no damage.
        const size_t segments = page[26];
        if (! fill (headerSize + segments))
            break;
        page = buffer.data() + start;
        const auto bodySize = checksums.sum (start + headerSize, segments);
        const auto pageSize = headerSize + segments + bodySize;
        if (! fill (pageSize))
        {
            skip();
            continue;
        }
        page = buffer.data() + start;

        if (checksums.ofPage (page, start, pageSize) != readLittleEndian32 (page + 22))
        {
            skip();
            continue;
        }
        // The decoder's reader is given the pages alone (see AudioFileCheck::openReader).
        if (const auto at = bufferAt + (juce::int64) start; ! scan.pages.isEmpty() && scan.pages.getReference (scan.pages.size() - 1).getEnd() == at)
            scan.pages.getReference (scan.pages.size() - 1).setEnd (at + (juce::int64) pageSize);
        else if (scan.pages.size() < OggScan::maxPageRuns)
            scan.pages.add ({ at, at + (juce::int64) pageSize });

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
                streams.add ({ (int) body[11], readLittleEndian32 (body + 12) });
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
    scan.bytesChecksummed = checksums.bytesChecksummed();
    return scan;
}

namespace
{
/** An Ogg file's pages alone, one after another, as the stream JUCE's Vorbis reader reads: libvorbisfile looks
    for a stream's last page backwards from the end of the file, a stretch at a time, reading each stretch on
    to a page that ends after it; a false capture pattern near the end that claims more than the file holds
    ends that reading without a page, so it went back through all of the bytes before it, each stretch read to
    the end of the file again (minutes for a few megabytes of false capture patterns). Bytes that are no page
    mean nothing to the decoder; the scan tells where the audio stops because of them. */
class OggPagesStream final : public juce::InputStream
{
public:
    OggPagesStream (std::unique_ptr<juce::InputStream> file, const juce::Array<juce::Range<juce::int64>>& pages) : source (std::move (file))
    {
        juce::int64 at = 0;
        for (const auto& range : pages)
        {
            runs.push_back ({ at, range });
            at += range.getLength();
        }
        total = at;
    }

    juce::int64 getTotalLength() override { return total; }
    bool isExhausted() override { return position >= total; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit<juce::int64> (0, total, newPosition);
        return true;
    }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        auto* dest = static_cast<char*> (destBuffer);
        int got = 0;
        while (got < maxBytesToRead && position < total)
        {
            // The run that holds position: the last that begins at or before it.
            const auto run = std::prev (std::upper_bound (runs.begin(), runs.end(), position, [] (juce::int64 p, const Run& r) { return p < r.at; }));
            const auto into = position - run->at;
            const auto wanted = (int) std::min<juce::int64> (maxBytesToRead - got, run->bytes.getLength() - into);
            if (! source->setPosition (run->bytes.getStart() + into))
                break;
            const auto n = source->read (dest + got, wanted);
            if (n <= 0)
                break;
            got += n;
            position += n;
        }
        return got;
    }

private:
    struct Run
    {
        juce::int64 at;                   // where it begins in this stream
        juce::Range<juce::int64> bytes;   // where it lies in the file
    };
    const std::unique_ptr<juce::InputStream> source;
    std::vector<Run> runs;
    juce::int64 total = 0, position = 0;
};

/** A reader that reads through another tells what that one tells of its audio. */
void takeFormatOf (juce::AudioFormatReader& reader, const juce::AudioFormatReader& source)
{
    reader.sampleRate = source.sampleRate;
    reader.bitsPerSample = source.bitsPerSample;
    reader.lengthInSamples = source.lengthInSamples;
    reader.numChannels = source.numChannels;
    reader.usesFloatingPointData = source.usesFloatingPointData;
    reader.metadataValues = source.metadataValues;
}

/** JUCE's Vorbis reader of an Ogg file's pages, with what the scan of the whole file found, which check() tells
    instead of scanning it again. */
class ScannedOggReader final : public juce::AudioFormatReader
{
public:
    ScannedOggReader (std::unique_ptr<juce::AudioFormatReader> r, AudioFileCheck::OggScan s)
        : juce::AudioFormatReader (nullptr, r->getFormatName()), scan (std::move (s)), source (std::move (r))
    {
        takeFormatOf (*this, *source);
    }

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                      int numSamples) override
    {
        return source->readSamples (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
    }

    const AudioFileCheck::OggScan scan;

private:
    const std::unique_ptr<juce::AudioFormatReader> source;
};

/** JUCE's Vorbis reader (vorbis) of the Ogg pages in `in`, from its start, given them alone after one scan of
    all of it; null when the decoder takes no stream from them, or when a stop ended the scan (stopped). */
std::unique_ptr<juce::AudioFormatReader> openScannedOgg (juce::AudioFormat& vorbis, std::unique_ptr<juce::InputStream> in,
                                                         const std::function<bool()>& shouldStop, bool& stopped)
{
    in->setPosition (0);
    auto scan = AudioFileCheck::scanOgg (*in, shouldStop);
    stopped = scan.stopped;
    if (stopped)
        return {};
    const auto pages = scan.pages;
    if (auto reader = std::unique_ptr<juce::AudioFormatReader> (vorbis.createReaderFor (new OggPagesStream (std::move (in), pages), true)))
        return std::make_unique<ScannedOggReader> (std::move (reader), std::move (scan));
    return {};
}
}

namespace
{
/** Four bytes of a file's header that JUCE's WAV or AIFF reader is given other values of (see HeaderWalk). */
struct Field
{
    juce::int64 position;
    juce::uint8 bytes[4];

    static Field of (juce::int64 position, juce::uint64 value, bool bigEndian)
    {
        Field f { position, {} };
        for (int i = 0; i < 4; ++i)
            f.bytes[bigEndian ? 3 - i : i] = (juce::uint8) ((value >> (8 * i)) & 0xff);
        return f;
    }
};

/** The stream JUCE's WAV or AIFF reader reads a file through. The file is read through a buffer: the reader
    reads each chunk header with a seek and a read of its own. The fields the walk fixed read as fixed. While
    the reader is made, a stop request ends the stream: its reads give nothing and its position is past every
    end the reader walks to, so each of its loops ends at once. And it notes where a read first came back
    short. */
class ReaderStream final : public juce::InputStream
{
public:
    explicit ReaderStream (std::unique_ptr<juce::InputStream> file) : source (file.release(), 1 << 16, true) {}

    /** The file's own bytes, through the buffer: what the walk reads. */
    juce::InputStream& bytes() noexcept { return source; }

    /** From now on these fields (by position) read as fixed. */
    void fix (std::vector<Field> f) { fields = std::move (f); }

    /** While the reader is made: the stream ends once shouldStop says true. Null after. */
    void endOnStop (const std::function<bool()>* s) noexcept { shouldStop = s; }

    /** Forgets what was seen: the next seek is the start of a read. */
    void restart() noexcept
    {
        firstSeek = -1;
        shortReadEnd = -1;
    }

    juce::int64 firstSeek = -1;    // where the read began
    juce::int64 shortReadEnd = -1; // where the bytes ran out, -1 while none did

    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    bool isExhausted() override { return ended || source.isExhausted(); }
    juce::int64 getPosition() override { return ended ? std::numeric_limits<juce::int64>::max() / 4 : source.getPosition(); }

    bool setPosition (juce::int64 position) override
    {
        if (firstSeek < 0)
            firstSeek = position;
        return source.setPosition (position);
    }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        if (! ended && shouldStop != nullptr && *shouldStop && (*shouldStop)())
            ended = true;
        if (ended)
            return 0;
        const auto from = source.getPosition();
        const auto got = source.read (destBuffer, maxBytesToRead);
        auto* dest = static_cast<juce::uint8*> (destBuffer);
        const auto first = std::lower_bound (fields.begin(), fields.end(), from - 3,
                                             [] (const Field& f, juce::int64 position) { return f.position < position; });
        for (auto f = first; f != fields.end() && f->position < from + got; ++f)
            for (int i = 0; i < 4; ++i)
                if (const auto at = f->position + i - from; at >= 0 && at < got)
                    dest[at] = f->bytes[i];
        if (got < maxBytesToRead && shortReadEnd < 0)
            shortReadEnd = source.getPosition();
        return got;
    }

private:
    juce::BufferedInputStream source;
    std::vector<Field> fields;
    const std::function<bool()>* shouldStop = nullptr;
    bool ended = false;
};

/** Chunk headers of a file, read as JUCE's readers read them: bytes past the end read as zeros. */
class ChunkReader
{
public:
    explicit ChunkReader (juce::InputStream& s) : in (s), size (s.getTotalLength()) {}

    juce::int64 getSize() const { return size; }
    juce::int64 getPosition() const { return position; }
    void setPosition (juce::int64 p) { position = p; }

    juce::uint32 readId() { return (juce::uint32) readBigEndian (4); }
    juce::uint64 readLittleEndian (int bytes) { return reversed (readBigEndian (bytes), bytes); }

    juce::uint64 readBigEndian (int bytes)
    {
        juce::uint8 data[8] {};
        if (position >= 0 && position < size && in.setPosition (position))
            in.read (data, bytes);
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

    /** A chunk's name as a reason shows it: its printable letters, digits and spaces. */
    static juce::String name (juce::uint32 chunk)
    {
        const char text[] { (char) (chunk >> 24), (char) (chunk >> 16), (char) (chunk >> 8), (char) chunk, 0 };
        return juce::String (text).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
    }

private:
    static juce::uint64 reversed (juce::uint64 value, int bytes)
    {
        juce::uint64 result = 0;
        for (int i = 0; i < bytes; ++i, value >>= 8)
            result = (result << 8) | (value & 0xff);
        return result;
    }

    juce::InputStream& in;
    const juce::int64 size;
    juce::int64 position = 0;
};

/** Asks a stop request at the first step of a walk and every few thousand after: a step costs nanoseconds. */
class StopCheck
{
public:
    explicit StopCheck (const std::function<bool()>& s) : shouldStop (s) {}

    /** A step; true once a stop was asked for (the walk then ends). */
    bool operator()()
    {
        if (! asked && shouldStop && (steps++ & 4095) == 0)
            asked = shouldStop();
        return asked;
    }

    bool stopped() const noexcept { return asked; }

private:
    const std::function<bool()>& shouldStop;
    juce::uint32 steps = 0;
    bool asked = false;
};

/** What one walk over a WAV or AIFF file's chunks finds, in the order and at the positions JUCE's reader
    will visit them (given the fields fixed): the walk reads each chunk header once, through the buffer
    the reader then reads through, and the reader is given the file so that it need not walk it again.

    - Damage the reader would trust into a crash, a hang or reading the rest of the file refuses the file.
    - A streaming writer that cannot seek back to fill in its sizes (written to a pipe) leaves them open:
      ffmpeg's WAV says 0xFFFFFFFF for the RIFF and data sizes, its AIFF 0 for the FORM and sound data sizes
      and the frame count; writers that fill in what they know leave 0 for the audio alone. Its audio runs
      to the end of the file, as common readers take it: the reader is given those sizes filled in, as far
      as its fields can hold them (4 GB; 2 GB where the AIFF reader takes them as signed), and its length
      is then the file's, however long (audioToEnd). A file whose sizes are real, if too large, is read as
      it is (and refused as cut short); an AIFF file's real sizes of 2 GB and more are given as 2 GB, and
      its length afterwards (frames).
    - A chunk the reader reads up to its end (a WAV "LIST" chunk) that the file cuts short is given as
      ending where the file does.
    - A long run of chunks the reader only steps over (of types it does not read) or reads for their metadata
      alone is given to it as one chunk of their bytes: a file of millions of small chunks held it for
      minutes. An empty one, at which the WAV reader would stop, is given as a chunk it reads as nothing (see
      SkippedRuns). */
struct HeaderWalk
{
    juce::String refusal;        // why the file must not be given to the reader; empty when it may
    std::vector<Field> fields;   // by position
    juce::int64 audioToEnd = -1; // where the audio begins, when it runs to the end of the file
    juce::int64 frames = -1;     // the audio's length, where the reader's fields cannot hold it (2^31 AIFF frames)
    bool oggVorbis = false;      // the WAV reader hands the file to JUCE's Vorbis reader (its format is Ogg Vorbis)
    bool stopped = false;        // a stop request ended the walk: nothing else holds
};

/** Runs of chunks JUCE's reader only steps over, or reads for their metadata alone, to be given to it as one
    chunk each. Short runs are left as they are: they cost it little, and what would take their place, memory;
    long ones cost it much (a file of millions of small chunks held it for minutes, and one of metadata
    chunks, which it reads into strings, for a minute per 400 MB), and are given as one chunk of a type it
    does not read, which it steps over (no real file holds hundreds of metadata chunks in a row; the product
    reads no metadata). JUCE's WAV reader stops at an empty chunk of a type it does not read (a JUNK or PAD
    chunk of size 0 before the audio left the file without any): a short run holding one is given as one
    chunk, and an empty chunk alone, or each in a short run that holds metadata, as an empty "LIST" chunk,
    which the reader reads as nothing and goes on. */
class SkippedRuns
{
public:
    explicit SkippedRuns (bool big) : bigEndian (big) {}

    /** The reader steps over the chunk at start, on to next (empty: it would stop there instead), or reads it
        for its metadata alone, whose fields for the reader are pushed after this call. */
    void skip (juce::int64 start, juce::int64 next, std::vector<Field>& fields, bool empty = false, bool metadata = false)
    {
        if (chunks > 0 && (start != end || next - begin > maximumSpan))
            close (fields);
        if (chunks == 0)
            begin = start;
        end = next;
        ++chunks;
        holdsEmpty = holdsEmpty || empty;
        holdsMetadata = holdsMetadata || metadata;
        if (empty && chunks < minimumRun)
            empties.push_back (start);
    }

    /** True once the run is long: it is given as one chunk, whatever comes. */
    bool isLong() const noexcept { return chunks >= minimumRun; }

    /** The run ends: the reader reads the next chunk, or stops. */
    void close (std::vector<Field>& fields)
    {
        if (chunks > 0 && end - begin == 8 && holdsEmpty)
        {
            fields.push_back (Field::of (begin, ChunkReader::id ("LIST"), true));
        }
        else if (! isLong() && holdsMetadata)
        {
            for (const auto at : empties)
                fields.push_back (Field::of (at, ChunkReader::id ("LIST"), true));
        }
        else if (isLong() || (chunks > 0 && holdsEmpty))
        {
            // The fields of its chunks, pushed since it began, are of no use to the reader now.
            while (! fields.empty() && fields.back().position >= begin)
                fields.pop_back();
            fields.push_back (Field::of (begin, ChunkReader::id ("JUNK"), true));
            fields.push_back (Field::of (begin + 4, (juce::uint64) (end - begin - 8), bigEndian));
        }
        chunks = 0;
        holdsEmpty = holdsMetadata = false;
        empties.clear();
    }

private:
    static constexpr int minimumRun = 256;
    static constexpr juce::int64 maximumSpan = 1 << 30;

    const bool bigEndian;
    juce::int64 begin = 0, end = 0;
    int chunks = 0;
    bool holdsEmpty = false, holdsMetadata = false;
    std::vector<juce::int64> empties; // of a short run
};

bool isOpenSize (juce::uint64 size) noexcept { return size == 0 || size == 0xffffffffu; }

juce::String oversizedChunk (juce::uint32 chunk)
{
    return "its \"" + ChunkReader::name (chunk) + "\" chunk claims more bytes than the file holds: it is damaged";
}

juce::String claimsMoreThanItHolds (juce::uint32 chunk, juce::uint64 count, const char* entries)
{
    return "its \"" + ChunkReader::name (chunk) + "\" chunk claims " + juce::String ((juce::int64) count) + " " + entries
         + ", more than it holds: it is damaged";
}

/** The AIFF "MARK" (markers) or "COMT" (comments) chunk whose bytes begin at start and end at end: JUCE's
    reader reads every entry its count claims, past the chunk and the file (a 308-byte file whose MARK chunk
    claimed 65535 markers held it for a second, nine in the fuzz build), so each entry, a fixed part and a
    text of the length it gives, must end in the chunk and in the file. (The counts of the WAV "cue " and
    "smpl" chunks need no check: that reader stops at the chunk's end.) */
juce::String checkAiffEntries (ChunkReader& r, juce::uint32 chunk, juce::int64 start, juce::int64 end, StopCheck& stop)
{
    const bool markers = chunk == ChunkReader::id ("MARK");
    const auto limit = std::min (end, r.getSize());
    r.setPosition (start);
    const auto count = r.readBigEndian (2);
    auto at = start + 2;
    for (juce::uint64 i = 0; i < count && at <= limit && ! stop(); ++i)
    {
        // A marker: identifier, position, a text of the length its byte gives, padded to an even size with
        // that byte; a comment: time, marker, a text of the length its two bytes give, padded to even.
        r.setPosition (at + 6);
        const auto length = (juce::int64) r.readBigEndian (markers ? 1 : 2);
        at += markers ? 7 + length + ((length & 1) == 0 ? 1 : 0) : 8 + length + (length & 1);
    }
    if (at > limit)
        return claimsMoreThanItHolds (chunk, count, markers ? "markers" : "comments");
    return {};
}

/** A WAV "LIST" chunk of type "adtl" whose entries begin at start, up to end (which the file holds), as JUCE's
    reader walks them: the reader steps over an entry by its size and the pad byte in 32 bits, so one of
    0xFFFFFFFF bytes is stepped over as none, and it reads the text of a label or note after its identifier,
    of a text after its region's fields, by the size the entry gives (taken as a signed 32-bit count): one
    shorter than those fields, or of 2 GB or more, reads the rest of the file; one that runs past the list
    reads on into the chunks after it, up to the end of the file (into memory), and is given to it as ending
    where the list does (a label cut short by the end of the file, after whole audio, is better cut than the
    file refused). The reader then steps past the list's end and goes on after it. */
juce::String checkWavAdtl (ChunkReader& r, juce::int64 start, juce::int64 end, std::vector<Field>& fields, StopCheck& stop)
{
    using C = ChunkReader;
    for (auto at = start; at < end && ! stop();)
    {
        if (r.getSize() - at < 8)
            break; // the reader reads to the end of the file, and the list ends there
        r.setPosition (at);
        const auto type = r.readId();
        auto length = (juce::uint32) r.readLittleEndian (4);
        const juce::uint32 least = type == C::id ("labl") || type == C::id ("note") ? 4 : type == C::id ("ltxt") ? 20 : 0;
        if (least > 0 && at + 8 > end)
        {
            // Its size lies past the list: in a chunk that follows (which the reader reads later, perhaps as
            // the walk gives it), or where no chunk follows.
            if (r.getSize() - end >= 8)
                return "its \"LIST\" chunk holds a \"" + C::name (type) + "\" entry that runs past the list: it is damaged";
            fields.push_back (Field::of (at + 4, least, false));
            break;
        }
        if (least > 0 && length < least)
            return "its \"LIST\" chunk holds a \"" + C::name (type) + "\" entry shorter than its fields: it is damaged";
        if (least > 0 && at + 8 + (juce::int64) length > end)
        {
            length = (juce::uint32) std::max<juce::int64> (least, end - at - 8);
            fields.push_back (Field::of (at + 4, length, false));
        }
        if (least > 0 && (juce::int32) (length - least) < 0)
            return "its \"LIST\" chunk holds a \"" + C::name (type) + "\" entry of 2 GB or more: it is damaged";
        at += 8 + (juce::int64) (juce::uint32) (length + (length & 1));
    }
    return {};
}

/** Where a walk has come: while the open sizes are not known to be filled in, the walk goes on past the outer
    chunk's end, as the reader will once they are, and what it finds there counts only then. */
struct WalkState
{
    HeaderWalk walk;
    juce::int64 end = 0;     // where the reader stops walking, as its sizes stand
    bool decided = false;    // whether the sizes are filled in is known
    bool filled = false;
    juce::String refusalBeyond;
    static constexpr size_t noEnd = std::numeric_limits<size_t>::max();
    size_t fieldsBeforeTheEnd = noEnd;

    /** The most fields a file may need. Each empty chunk between two that are read needs one, and one for each
        other chunk is a layout no writer makes: 16 bytes of them for every 16 bytes of the file, gigabytes for
        a hostile file of 2 GB. Real files need a handful. */
    static constexpr size_t maxFields = 1 << 16;

    /** What the reader does with the chunk at `at`, found to be damaged when why is not empty: false when the
        file is refused. */
    bool take (juce::int64 at, juce::String why)
    {
        if (walk.fields.size() > maxFields)
        {
            walk.refusal = "it holds more than " + juce::String ((int) maxFields)
                         + " empty, unknown or overrunning chunks among its other chunks: it is damaged";
            return false;
        }
        if (why.isEmpty())
            return true;
        if (at < end)
        {
            walk.refusal = why;
            return false;
        }
        if (refusalBeyond.isEmpty())
            refusalBeyond = why;
        return true;
    }

    /** The walk comes to the chunk at `at`: once past where the reader stops as its sizes stand, the fields
        pushed from then on are of chunks it reads only if they are filled in. (The fields of a chunk that
        begins before that end may lie past it: the reader reads all of it.) */
    void reach (juce::int64 at, SkippedRuns& runs)
    {
        if (at >= end && fieldsBeforeTheEnd == noEnd)
        {
            runs.close (walk.fields);
            fieldsBeforeTheEnd = walk.fields.size();
        }
    }

    HeaderWalk finish (SkippedRuns& runs, const StopCheck& stop)
    {
        walk.stopped = stop.stopped();
        runs.close (walk.fields);
        if (walk.refusal.isEmpty() && filled)
            walk.refusal = refusalBeyond;
        if (! filled && fieldsBeforeTheEnd < walk.fields.size())
            walk.fields.resize (fieldsBeforeTheEnd);
        std::sort (walk.fields.begin(), walk.fields.end(), [] (const Field& a, const Field& b) { return a.position < b.position; });
        return std::move (walk);
    }
};

HeaderWalk walkWav (ChunkReader& r, StopCheck& stop)
{
    using C = ChunkReader;
    WalkState s;
    const auto first = r.readId();
    const bool rf64 = first == C::id ("RF64");
    juce::uint64 outer = 0;
    if (rf64)
        r.readBigEndian (4);
    else if (first == C::id ("RIFF"))
        s.end = (juce::int64) (outer = r.readLittleEndian (4)) + 8;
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
        s.end = (juce::int64) r.readLittleEndian (8) + riffStart;
        dataLength = r.readLittleEndian (8);
        r.setPosition (chunkEnd);
    }

    // An RF64 file's sizes are never open.
    s.decided = rf64;
    const auto size = r.getSize();
    SkippedRuns runs (false);
    while (r.getPosition() < size && ! stop())
    {
        const auto at = r.getPosition();
        if ((at >= s.end && s.decided) || size - at < 8)
            break; // (a header the file cuts reads as empty to the reader, which ends there)
        s.reach (at, runs);
        const auto type = r.readId();
        const auto length = r.readLittleEndian (4);
        const auto start = r.getPosition();
        auto next = start + (juce::int64) (length + (length & 1));

        juce::String why;
        if (type == C::id ("data"))
        {
            runs.close (s.walk.fields);
            if (rf64 && (juce::int64) dataLength > 0)
                next = start + (juce::int64) (dataLength + (dataLength & 1));
            if (! s.decided && isOpenSize (length) && (isOpenSize (outer) || outer + 8 <= (juce::uint64) start) && size > start)
            {
                const auto riffSize = (juce::uint64) std::min<juce::int64> (size - 8, 0xffffffff);
                const auto audioSize = (juce::uint64) std::min<juce::int64> (size - start, 0xffffffff);
                s.walk.fields.push_back (Field::of (4, riffSize, false));
                s.walk.fields.push_back (Field::of (at + 4, audioSize, false));
                s.end = (juce::int64) riffSize + 8;
                next = start + (juce::int64) (audioSize + (audioSize & 1));
                s.walk.audioToEnd = start;
                s.filled = true;
            }
            s.decided = true;
        }
        else if (type == C::id ("fmt "))
        {
            runs.close (s.walk.fields);
            // Ogg Vorbis in a WAV file: the reader hands the file to JUCE's Vorbis reader there (if its sizes
            // let it come so far).
            const auto tag = r.readLittleEndian (2);
            if ((tag >= 0x674f && tag <= 0x6751) || (tag >= 0x676f && tag <= 0x6771))
            {
                s.walk.oggVorbis = at < s.end;
                break;
            }
        }
        else if (type == C::id ("bext") || type == C::id ("smpl") || type == C::id ("inst") || type == C::id ("INST")
                 || type == C::id ("cue "))
        {
            // Buffered whole at the size claimed.
            runs.skip (at, next, s.walk.fields, false, true);
            if ((juce::int64) length > size - start)
                why = oversizedChunk (type);
        }
        else if (type == C::id ("LIST"))
        {
            // The reader walks a list's entries up to the end its size gives, and where the file ends first,
            // reads nothing there for ever (a 414-byte file held it for minutes): a list the file cuts short
            // is given to it as ending where the file does (on a whole pair of bytes).
            const bool cut = next > size;
            const auto held = (size - start) & ~(juce::int64) 1;
            if (cut)
                next = start + held;
            runs.skip (at, next, s.walk.fields, false, true);
            if (cut)
                s.walk.fields.push_back (Field::of (at + 4, (juce::uint64) held, false));
            if (r.readId() == C::id ("adtl"))
                why = checkWavAdtl (r, start + 4, next, s.walk.fields, stop);
        }
        else if (type == C::id ("axml") || type == C::id ("iXML") || type == C::id ("acid") || type == C::id ("Trkn"))
        {
            runs.skip (at, next, s.walk.fields, false, true);
        }
        else
        {
            runs.skip (at, next, s.walk.fields, length == 0);
        }

        if (! s.take (at, why))
            break;
        r.setPosition (next);
    }
    return s.finish (runs, stop);
}

HeaderWalk walkAiff (ChunkReader& r, StopCheck& stop)
{
    using C = ChunkReader;
    WalkState s;
    if (r.readId() != C::id ("FORM"))
        return {};
    // The reader takes the FORM size and the frame count as signed: from 2 GB on (ffmpeg's 2.15 GB file of
    // 12200 s) it read no chunk at all, and a count of 2^31 frames or more (8-bit mono) as a negative length.
    // It is given the most each can say, 2^31 - 1, and its length, where that cut it, afterwards (frames).
    // Its chunks that matter come first, and the sound data's size, which it takes as unsigned, bounds the
    // audio as it should.
    constexpr juce::int64 mostSigned = 0x7fffffff;
    const auto outer = r.readBigEndian (4);
    s.end = 8 + std::min<juce::int64> ((juce::int64) outer, mostSigned);
    if ((juce::int64) outer > mostSigned)
        s.walk.fields.push_back (Field::of (4, (juce::uint64) mostSigned, true));
    const auto form = r.readId();
    if (form != C::id ("AIFF") && form != C::id ("AIFC"))
        return {};

    const auto size = r.getSize();
    bool gotVersion = false, gotType = false, gotData = false, framesCut = false;
    juce::int64 frameCountAt = -1, frameBytes = 0, frames = 0;
    SkippedRuns runs (true);
    while (r.getPosition() < size && ! stop())
    {
        const auto at = r.getPosition();
        if (at >= s.end && s.decided)
            break;
        s.reach (at, runs);
        const auto chunk = r.readId();
        const auto length = r.readBigEndian (4);
        const auto start = r.getPosition();
        const auto chunkEnd = start + (juce::int64) length;
        auto next = chunkEnd + (chunkEnd & 1);

        juce::String why;
        if (chunk == C::id ("FVER"))
        {
            runs.close (s.walk.fields);
            gotVersion = true;
            if (const auto version = r.readBigEndian (4); version != 0 && version != 0xa2805140)
                break; // the reader stops there
        }
        else if (chunk == C::id ("COMM"))
        {
            runs.close (s.walk.fields);
            gotType = true;
            const auto channels = (juce::int64) r.readBigEndian (2);
            frames = (juce::int64) r.readBigEndian (4);
            const auto bits = (juce::int64) r.readBigEndian (2);
            const auto rate0 = r.readBigEndian (1), rate1 = r.readBigEndian (1);
            if ((rate0 & 0x80) != 0 || rate0 <= 0x3f || rate0 > 0x40 || (rate0 == 0x40 && rate1 > 0x1c))
                break; // a rate the reader does not take: it stops there
            if (length > 18)
            {
                r.setPosition (start + 18);
                const auto compression = r.readId();
                if (compression != C::id ("NONE") && compression != C::id ("twos") && compression != C::id ("sowt")
                    && compression != C::id ("fl32") && compression != C::id ("FL32"))
                    break;
            }
            frameCountAt = start + 2;
            frameBytes = channels * bits / 8;
            s.decided = s.decided || frames != 0; // a frame count written: the sizes are real
            framesCut = frames > mostSigned;
            if (framesCut)
                s.walk.fields.push_back (Field::of (frameCountAt, (juce::uint64) mostSigned, true));
        }
        else if (chunk == C::id ("SSND"))
        {
            runs.close (s.walk.fields);
            gotData = true;
            const auto audio = start + 8 + (juce::int64) r.readBigEndian (4);
            frames = frameBytes > 0 ? std::min (frames, (juce::int64) length / frameBytes) : 0;
            if (! s.decided && length <= 8 && frameCountAt >= 0 && frameBytes > 0
                && (isOpenSize (outer) || (juce::int64) outer + 8 <= start + 8) && size > audio)
            {
                const auto formSize = std::min<juce::int64> (size - 8, mostSigned);
                const auto soundSize = std::min<juce::int64> (size - start, 0xffffffff);
                s.walk.fields.erase (std::remove_if (s.walk.fields.begin(), s.walk.fields.end(), [] (const Field& f) { return f.position == 4; }),
                                     s.walk.fields.end());
                s.walk.fields.push_back (Field::of (4, (juce::uint64) formSize, true));
                s.walk.fields.push_back (Field::of (frameCountAt, (juce::uint64) std::min ((size - audio) / frameBytes, mostSigned), true));
                s.walk.fields.push_back (Field::of (at + 4, (juce::uint64) soundSize, true));
                s.end = 8 + formSize;
                next = start + soundSize + ((start + soundSize) & 1);
                s.walk.audioToEnd = audio;
                s.filled = true;
            }
            s.decided = true;
        }
        else if (chunk == C::id ("MARK") || chunk == C::id ("COMT") || chunk == C::id ("INST") || chunk == C::id ("basc")
                 || chunk == C::id ("cate"))
        {
            // Read for their metadata alone. The reader stops at a chunk of a type it does not read once it has
            // the version, the type and the audio: a long run of them is given as one there, and ends its walk.
            runs.skip (at, next, s.walk.fields, false, true);
            if (gotVersion && gotData && gotType && runs.isLong())
                break;
            if (chunk == C::id ("MARK") || chunk == C::id ("COMT"))
                why = checkAiffEntries (r, chunk, start, chunkEnd, stop);
            else if (chunk == C::id ("INST") && (juce::int64) length > size - start)
                why = oversizedChunk (chunk); // buffered whole at the size claimed
            else if (chunk == C::id ("cate") && length < 4)
                why = "its \"cate\" chunk is shorter than its fields: it is damaged"; // read as a text after 4 bytes: the rest of the file
            else if (chunk == C::id ("cate"))
            {
                // The reader looks for a tag every 50 bytes of the text (or 118 after a genre) by its first three
                // letters, reading past the text where it ends within two bytes of such a place (AddressSanitizer's
                // heap overflow in the fuzz phase): the text's last two bytes, a tag's padding in a real file,
                // are given as zeros, which no tag begins with.
                if (const auto textEnd = std::min (chunkEnd, size); textEnd > start + 4)
                {
                    r.setPosition (textEnd - 4);
                    s.walk.fields.push_back (Field::of (textEnd - 4, r.readBigEndian (4) & 0xffff0000u, true));
                }
            }
        }
        else if ((gotVersion && gotData && gotType) || start >= size)
        {
            break; // the reader stops at such a chunk of a type it does not read
        }
        else
        {
            runs.skip (at, next, s.walk.fields);
        }

        if (! s.take (at, why))
            break;
        r.setPosition (next);
    }
    if (framesCut && ! s.filled)
        s.walk.frames = frames;
    return s.finish (runs, stop);
}

/** The walk over a WAV or AIFF file's chunks; nothing for other files. */
HeaderWalk walkHeader (juce::InputStream& in, const std::function<bool()>& shouldStop)
{
    StopCheck stop (shouldStop);
    ChunkReader r (in);
    const auto magic = r.readId();
    r.setPosition (0);
    if (magic == ChunkReader::id ("RIFF") || magic == ChunkReader::id ("RF64"))
        return walkWav (r, stop);
    if (magic == ChunkReader::id ("FORM"))
        return walkAiff (r, stop);
    return {};
}

/** JUCE's WAV or AIFF reader, whose reads fail where the file holds fewer bytes than the header announced,
    however they came to be missing (the file cut short while it is read among them): JUCE's readers fill
    them in with zeros. They seek to the first frame asked for and read on from there. */
class UncompressedReader final : public CheckedAudioReader
{
public:
    UncompressedReader (std::unique_ptr<juce::AudioFormatReader> r, ReaderStream& s)
        : CheckedAudioReader (nullptr, r->getFormatName()), source (std::move (r)), stream (s)
    {
        takeFormatOf (*this, *source);
    }

    /** The audio, which begins at audio, runs to the end of the file (its sizes were open): however long, where
        the sizes filled in for JUCE's reader could not say so. */
    void runToTheEndFrom (juce::int64 audio)
    {
        lastFor (std::max<juce::int64> (0, stream.getTotalLength() - audio) / bytesPerFrame());
    }

    /** The audio lasts for frames, where the fields given to JUCE's reader could not say so. */
    void lastFor (juce::int64 frames) { lengthInSamples = source->lengthInSamples = frames; }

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
    ReaderStream& stream;
};
}

std::unique_ptr<juce::AudioFormatReader> AudioFileCheck::openReader (juce::AudioFormatManager& formats, const juce::File& file,
                                                                   juce::String& whyNot, const std::function<bool()>& shouldStop,
                                                                   double longestSeconds)
{
    whyNot = OutsideFile::checkRegular (file);
    if (whyNot.isNotEmpty())
    {
        whyNot = "it " + whyNot;
        return {};
    }

    // As AudioFormatManager::createReaderFor (File) tries them: each format that takes the file's extension.
    // A WAV or AIFF file is opened and walked once, and read by each such format through what was walked.
    std::unique_ptr<ReaderStream> walked;
    HeaderWalk walk;
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;
        const bool uncompressed = dynamic_cast<juce::WavAudioFormat*> (format) != nullptr || dynamic_cast<juce::AiffAudioFormat*> (format) != nullptr;
        if (! uncompressed || walked == nullptr)
        {
            auto in = OutsideFile::open (file, whyNot);
            if (in == nullptr)
            {
                whyNot = "it " + whyNot;
                return {};
            }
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
            // An Ogg file is scanned (check() tells what the scan found) before the decoder is given its pages.
            if (dynamic_cast<juce::OggVorbisAudioFormat*> (format) != nullptr)
            {
                bool stopped = false;
                if (auto reader = openScannedOgg (*format, std::move (in), shouldStop, stopped); reader != nullptr || stopped)
                    return reader;
                continue;
            }
            if (! uncompressed)
            {
                if (auto reader = std::unique_ptr<juce::AudioFormatReader> (format->createReaderFor (in.release(), true)))
                    return reader;
                continue;
            }
            walked = std::make_unique<ReaderStream> (std::move (in));
            walk = walkHeader (walked->bytes(), shouldStop);
            if (walk.stopped)
                return {};
            if (walk.refusal.isNotEmpty())
            {
                whyNot = walk.refusal;
                return {};
            }
            // Ogg Vorbis in a WAV file: JUCE's WAV reader hands the whole file to its Vorbis reader, which gets
            // the pages alone, as an Ogg file's (5.6 MB of false capture patterns held it for 40 s).
            if (walk.oggVorbis)
            {
                juce::OggVorbisAudioFormat vorbis;
                bool stopped = false;
                if (auto reader = openScannedOgg (vorbis, std::move (walked), shouldStop, stopped); reader != nullptr || stopped)
                    return reader;
                continue;
            }
            walked->fix (std::move (walk.fields));
        }

        auto* stream = walked.get();
        stream->setPosition (0);
        stream->endOnStop (&shouldStop);
        std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream, false));
        if (reader != nullptr)
            walked.release(); // the reader owns it
        stream->endOnStop (nullptr);
        if (shouldStop && shouldStop())
            return {};
        if (reader == nullptr)
            continue;
        // (Ogg Vorbis in a WAV file was opened above, as the walk found its format.)
        if (! isUncompressed (*reader))
            return reader;
        auto checked = std::make_unique<UncompressedReader> (std::move (reader), *stream);
        if (walk.audioToEnd >= 0)
            checked->runToTheEndFrom (walk.audioToEnd);
        else if (walk.frames >= 0)
            checked->lastFor (walk.frames);
        // A file cut short before it is opened is refused with the time where its audio stops.
        if (whyUnreadableLayout (*checked).isEmpty())
            checked->noteWhereTheBytesEnd();
        return checked;
    }
    return {};
}

juce::String AudioFileCheck::check (const juce::AudioFormatReader& reader, const juce::File& file,
                                    const std::function<bool()>& shouldStop)
{
    if (const auto why = whyUnreadableLayout (reader); why.isNotEmpty())
        return why;

    // Refused with the time where the audio stops, as every damaged or cut file is: found as the file was
    // opened (from the bytes of an uncompressed file, a count of a FLAC stream's frames) or by the scan of an
    // Ogg file.
    if (const auto* checked = dynamic_cast<const CheckedAudioReader*> (&reader); checked != nullptr && checked->getFailedFrame() >= 0)
        return "its " + CheckedAudioReader::describeReadFailure (reader, 0);

    // A render and an analysis alike refuse it: an analysis of it made a side of no time.
    if (reader.lengthInSamples <= 0)
        return "the file holds no audio";

    if (isOggVorbis (reader))
    {
        // openReader's reader brings its scan; another is scanned now.
        OggScan scan;
        if (const auto* scanned = dynamic_cast<const ScannedOggReader*> (&reader))
        {
            scan = scanned->scan;
        }
        else
        {
            juce::String whyNot;
            const auto in = OutsideFile::open (file, whyNot);
            if (in == nullptr)
                return "the file " + whyNot;
            scan = scanOgg (*in, shouldStop);
        }
        if (scan.stopped)
            return "its check was stopped";
        // Every stream must be laid out as the one the reader was opened with.
        const VorbisStream opened { (int) reader.numChannels, (juce::uint32) reader.sampleRate };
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

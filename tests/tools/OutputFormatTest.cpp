// What the render tool's output formats take on a disk, and what they hold, without rendering.
#include "tools/render/OutputFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
/** Writes `codes` (32 bit codes, a vector per channel) and ends the file. */
void writeCodes (std::unique_ptr<juce::AudioFormatWriter> writer, const std::vector<std::vector<int>>& codes)
{
    ASSERT_NE (writer, nullptr);
    std::vector<const int*> channels;
    for (const auto& c : codes)
        channels.push_back (c.data());
    channels.push_back (nullptr);
    EXPECT_TRUE (writer->write (channels.data(), (int) codes[0].size()));
}

/** The bytes format's writer makes of `codes`. */
juce::MemoryBlock encode (const OutputFormat& format, double rate, const std::vector<std::vector<int>>& codes,
                          std::uint32_t serialNumber = 0)
{
    juce::MemoryBlock bytes;
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
    writeCodes (format.createWriter (stream, rate, (int) codes.size(), serialNumber), codes);
    return bytes;
}

/** The same, through JUCE's own writer of the format (at the quality JUCE names, for Ogg Vorbis). */
juce::MemoryBlock encodeWithJuce (juce::AudioFormat& format, double rate, int bits, const std::vector<std::vector<int>>& codes,
                                  const char* quality = "")
{
    juce::MemoryBlock bytes;
    const auto qualityIndex = std::max (0, format.getQualityOptions().indexOf (quality));
    writeCodes (std::unique_ptr<juce::AudioFormatWriter> (format.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate,
                                                                                  (unsigned int) codes.size(), bits, {}, qualityIndex)),
                codes);
    return bytes;
}

/** Two channels of a tone with noise, as codes of `bits` in the top bits of 32. */
std::vector<std::vector<int>> toneCodes (int frames, int bits)
{
    std::vector<std::vector<int>> codes (2, std::vector<int> ((size_t) frames));
    juce::Random random (5);
    const double fullScale = std::ldexp (1.0, bits - 1) - 1.0;
    for (size_t ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
        {
            const double x = 0.5 * std::sin (0.03 * i * (double) (ch + 1)) + 0.01 * (2.0 * random.nextDouble() - 1.0);
            codes[ch][(size_t) i] = (int) std::lround (x * fullScale) * (1 << (32 - bits));
        }
    return codes;
}

/** An Ogg stream's pages, each page's bytes; the stream must be whole pages. */
std::vector<juce::MemoryBlock> oggPages (const juce::MemoryBlock& bytes)
{
    std::vector<juce::MemoryBlock> pages;
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    size_t at = 0;
    while (at + 27 <= bytes.getSize() && std::memcmp (data + at, "OggS", 4) == 0 && at + 27 + data[at + 26] <= bytes.getSize())
    {
        size_t size = 27 + data[at + 26];
        for (size_t i = 0; i < data[at + 26]; ++i)
            size += data[at + 27 + i];
        if (at + size > bytes.getSize())
            break;
        pages.emplace_back (data + at, size);
        at += size;
    }
    EXPECT_EQ (at, bytes.getSize()) << "whole pages";
    return pages;
}

juce::uint32 serialNumberOf (const juce::MemoryBlock& page)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (page.getData()) + 14);
}

/** The bytes format writes for frames of white noise clipped at full scale, what Vorbis and FLAC shrink least. */
juce::int64 bytesOfNoise (const OutputFormat& format, double rate, int channels, int frames)
{
    juce::MemoryBlock bytes;
    {
        std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
        auto writer = format.createWriter (stream, rate, channels);
        EXPECT_NE (writer, nullptr);
        if (writer == nullptr)
            return -1;
        juce::AudioBuffer<float> noise (channels, frames);
        juce::Random random (11);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < frames; ++i)
                noise.setSample (ch, i, 1.5f * (2.0f * random.nextFloat() - 1.0f));
        EXPECT_TRUE (writer->writeFromAudioSampleBuffer (noise, 0, frames));
    }
    return (juce::int64) bytes.getSize();
}
}

TEST (OutputFormat, TheRoomAskedForIsWhatAWavOrAiffFileTakesAndNoLessThanAFlacOrOggFileTakes)
{
    // The disk check counted every output as a WAV file at --bits: 4 bytes a sample for an Ogg Vorbis file.
    struct Row
    {
        const char* name;
        int bits;
        double rate;
        int channels;
    };
    const Row rows[] { { "a.wav", 16, 44100.0, 2 },  { "a.wav", 0, 48000.0, 1 },   { "a.aiff", 24, 96000.0, 2 }, { "a.aif", 16, 8000.0, 1 },
                       { "a.flac", 16, 44100.0, 2 }, { "a.flac", 24, 192000.0, 1 }, { "a.flac", 24, 48000.0, 2 }, { "a.ogg", 0, 8000.0, 1 },
                       { "a.ogg", 0, 44100.0, 2 },   { "a.ogg", 0, 192000.0, 2 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.name) + " " + juce::String (row.bits) + " bit, " + juce::String (row.rate) + " Hz, " + juce::String (row.channels) + " ch");
        OutputFormat format;
        ASSERT_TRUE (OutputFormat::choose (juce::File ("/x").getChildFile (row.name), row.bits, format).wasOk());
        const int frames = (int) row.rate * 3 + 1;
        const auto written = bytesOfNoise (format, row.rate, row.channels, frames);
        const auto asked = format.getMaximumBytes (row.rate, row.channels, frames);
        const auto raw = (juce::int64) frames * row.channels * format.getBitsPerSample() / 8;
        if (format.getKind() == OutputFormat::Kind::wav || format.getKind() == OutputFormat::Kind::aiff)
        {
            EXPECT_EQ (asked, written);
        }
        else
        {
            EXPECT_GE (asked, written);
            // Not grossly more: FLAC within a 24th of its raw samples, Ogg Vorbis within a byte a sample.
            EXPECT_LT (asked, format.getKind() == OutputFormat::Kind::flac ? raw + raw / 15 : (juce::int64) frames * row.channels + 8192);
        }
    }
}

TEST (OutputFormat, AnAiffFileIsRefusedWhereItsAudioWouldReachFourGigabytes)
{
    // JUCE's AIFF writer fails a write that takes its audio to 0xfff00000 bytes: a render found that out hours in.
    OutputFormat aiff, wav;
    ASSERT_TRUE (OutputFormat::choose (juce::File ("/x/a.aiff"), 24, aiff).wasOk());
    ASSERT_TRUE (OutputFormat::choose (juce::File ("/x/a.wav"), 24, wav).wasOk());
    const juce::int64 lastFrame = 0xfff00000 / 6 - 1; // stereo 24 bit: 6 bytes a frame
    EXPECT_EQ (aiff.whyNotWritable (48000.0, 2, lastFrame), "");
    EXPECT_EQ (aiff.whyNotWritable (48000.0, 2, lastFrame + 1),
               "an AIFF file holds less than 4 GB of audio, and this one would take 4.0 GB; a .wav output takes any length");
    EXPECT_EQ (wav.whyNotWritable (48000.0, 2, lastFrame * 4), "") << "WAV goes on as RF64";
}

TEST (OutputFormat, AnOggVorbisFileIsTheStreamJucesWriterMakesUnderTheSerialNumberGiven)
{
    // JUCE's writer draws the stream's serial number at random: every render of one seed was another file.
    OutputFormat ogg;
    ASSERT_TRUE (OutputFormat::choose (juce::File ("/x/a.ogg"), 0, ogg).wasOk());
    const auto codes = toneCodes (3 * 44100, 32);
    const auto ours = encode (ogg, 44100.0, codes, 7);
    EXPECT_TRUE (ours == encode (ogg, 44100.0, codes, 7)) << "the same serial number, the same bytes";

    // Page by page what JUCE's writer makes of the same codes at "320 kbps", but for the serial number and the
    // checksum that covers it: the same encoder set-up, tags and pages.
    juce::OggVorbisAudioFormat juceOgg;
    const auto pages = oggPages (ours), juces = oggPages (encodeWithJuce (juceOgg, 44100.0, 32, codes, "320 kbps"));
    ASSERT_GT (pages.size(), 3u);
    ASSERT_EQ (pages.size(), juces.size());
    for (size_t i = 0; i < pages.size(); ++i)
    {
        SCOPED_TRACE ("page " + juce::String ((int) i));
        ASSERT_EQ (pages[i].getSize(), juces[i].getSize());
        EXPECT_EQ (serialNumberOf (pages[i]), 7u);
        const auto* a = static_cast<const char*> (pages[i].getData());
        const auto* b = static_cast<const char*> (juces[i].getData());
        EXPECT_EQ (std::memcmp (a, b, 14), 0);
        EXPECT_EQ (std::memcmp (a + 18, b + 18, 4), 0);
        EXPECT_EQ (std::memcmp (a + 26, b + 26, pages[i].getSize() - 26), 0);
    }
    EXPECT_EQ (serialNumberOf (oggPages (encode (ogg, 44100.0, codes, 8)).front()), 8u);
}

TEST (OutputFormat, AFlacFileHoldsEveryRateUpTo655350Hz)
{
    // JUCE's writer keeps to FLAC's streamable subset, whose frames hold no rate above 65535 Hz but multiples
    // of 10: 96001, 176401 and 192001 Hz were refused, where only rates above 655350 Hz were said to be.
    struct Row
    {
        int rate;
        int bits;
        bool written;
    };
    const Row rows[] { { 44100, 16, true },   { 96000, 24, true },   { 65537, 16, true },    { 96001, 24, true },   { 176401, 16, true },
                       { 192001, 24, true },  { 655349, 16, true },  { 655350, 24, true },   { 655351, 24, false }, { 768000, 16, false } };
    juce::FlacAudioFormat juceFlac;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.rate) + " Hz, " + juce::String (row.bits) + " bit");
        OutputFormat flac;
        ASSERT_TRUE (OutputFormat::choose (juce::File ("/x/a.flac"), row.bits, flac).wasOk());
        const int frames = 9000;
        if (! row.written)
        {
            EXPECT_EQ (flac.whyNotWritable (row.rate, 2, frames), "the FLAC encoder takes no stereo audio at " + juce::String (row.rate)
                                                                       + " Hz, the input's sample rate; a .wav or .aiff output takes it");
            continue;
        }
        EXPECT_EQ (flac.whyNotWritable (row.rate, 2, frames), "");
        const auto codes = toneCodes (frames, row.bits);
        const auto bytes = encode (flac, row.rate, codes);
        // Losslessly, at its rate, as libFLAC reads it.
        std::unique_ptr<juce::AudioFormatReader> reader (juceFlac.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, (double) row.rate);
        EXPECT_EQ ((int) reader->bitsPerSample, row.bits);
        ASSERT_EQ (reader->lengthInSamples, frames);
        std::vector<std::vector<int>> read (2, std::vector<int> ((size_t) frames));
        int* channels[] { read[0].data(), read[1].data() };
        ASSERT_TRUE (reader->read (channels, 2, 0, frames, false));
        EXPECT_TRUE (read == codes);
        // Where JUCE's writer takes the rate, its file byte for byte.
        if (row.rate % 10 == 0 || row.rate < 65536)
        {
            EXPECT_TRUE (bytes == encodeWithJuce (juceFlac, row.rate, row.bits, codes));
        }
    }
}

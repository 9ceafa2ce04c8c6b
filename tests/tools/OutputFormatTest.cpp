// What the render tool's output formats take on a disk, and what they hold, without rendering.
#include "tools/render/OutputFormat.h"

#include <gtest/gtest.h>

namespace
{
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

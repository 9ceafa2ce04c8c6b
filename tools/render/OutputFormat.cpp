/*
 * Picks an output format from a file name and bit depth, then makes the writers and readers for
 * it. choose fills in the kind and bits that the other methods switch on. FLAC and Ogg Vorbis are
 * written by this program's own writers, WAV and AIFF by JUCE's, and reading goes through JUCE for
 * all four. whyNotWritable and getMaximumBytes find out what a format takes by making a real
 * writer onto memory, so their answers follow createWriter.
 */
#include "tools/render/OutputFormat.h"

#include "tools/render/FlacFileWriter.h"
#include "tools/render/OggVorbisFileWriter.h"

#include <algorithm>
#include <iterator>

namespace
{
    /** Names of audio formats that are not written: a file so named and holding a WAV would be taken for what its
        name says, and fail there. */
    constexpr const char* notWritten[] { "aac", "ac3", "aifc", "alac", "amr", "ape", "au",  "caf", "dff",  "dsf", "eac3",
                                         "m4a", "m4b", "mka",  "mp2",  "mp3", "mp4", "mpc", "oga", "opus", "pcm", "ra",
                                         "raw", "rf64", "snd", "spx",  "tta", "voc", "w64", "webm", "wma", "wv" };

    // JUCE's AIFF writer fails a write that takes its audio this far, as its sizes are 32 bits.
    constexpr juce::int64 aiffAudioLimit = 0xfff00000;

    // Rounds up to whole bytes: 3 mono frames at 17 bits are 51 bits, and (51 + 7) / 8 gives 7.
    // The product is 64 bit because frames is.
    juce::int64 audioBytes (juce::int64 frames, int channels, int bitsPerSample)
    {
        return (frames * channels * bitsPerSample + 7) / 8;
    }
}

juce::Result OutputFormat::choose (const juce::File& output, int bitsPerSample, OutputFormat& chosen)
{
    // Reduces ".AIFF" to "aiff", the form the comparisons and the table use. A name without an
    // extension gives an empty string, matches nothing and stays WAV.
    const auto extension = output.getFileExtension().trimCharactersAtStart (".").toLowerCase();
    auto kind = Kind::wav;
    if (extension == "aif" || extension == "aiff")
        kind = Kind::aiff;
    else if (extension == "flac")
        kind = Kind::flac;
    else if (extension == "ogg")
        kind = Kind::oggVorbis;
    else if (std::any_of (std::begin (notWritten), std::end (notWritten), [&extension] (const char* name) { return extension == name; }))
        return juce::Result::fail ("the output " + output.getFullPathName() + " is named for a format that is not written ("
                                   + output.getFileExtension() + "); outputs are written as WAV (.wav, .wave), AIFF (.aif, .aiff), FLAC (.flac) "
                                   + "or Ogg Vorbis (.ogg)");

    // Set before the depth is checked, so chosen holds a matching kind and bits only when the
    // result is ok.
    chosen.kind = kind;
    switch (kind)
    {
        case Kind::wav:
            chosen.bits = bitsPerSample != 0 ? bitsPerSample : 32;
            break;
        case Kind::aiff:
        case Kind::flac:
            if (bitsPerSample == 32)
                return juce::Result::fail ("a" + juce::String (kind == Kind::aiff ? "n AIFF" : " FLAC") + " file is written at 16 or 24 bit, "
                                           + "not as 32 bit float: choose --bits 16 or 24, or a .wav output for 32 bit float");
            chosen.bits = bitsPerSample != 0 ? bitsPerSample : 24;
            break;
        case Kind::oggVorbis:
            if (bitsPerSample != 0)
                return juce::Result::fail ("an Ogg Vorbis file has no bit depth (it is encoded from the whole signal): leave --bits out");
            chosen.bits = 32;
            break;
    }
    jassert (chosen.bits == 16 || chosen.bits == 24 || chosen.bits == 32);
    return juce::Result::ok();
}

juce::String OutputFormat::getName() const
{
    switch (kind)
    {
        case Kind::wav: return "WAV";
        case Kind::aiff: return "AIFF";
        case Kind::flac: return "FLAC";
        case Kind::oggVorbis: return "Ogg Vorbis";
    }
    return {};
}

// createWriter uses this for WAV and AIFF only; for FLAC and Ogg Vorbis it serves createReader
// alone.
std::unique_ptr<juce::AudioFormat> OutputFormat::createFormat() const
{
    switch (kind)
    {
        case Kind::wav: return std::make_unique<juce::WavAudioFormat>();
        case Kind::aiff: return std::make_unique<juce::AiffAudioFormat>();
        case Kind::flac: return std::make_unique<juce::FlacAudioFormat>();
        case Kind::oggVorbis: return std::make_unique<juce::OggVorbisAudioFormat>();
    }
    return {};
}

std::unique_ptr<juce::AudioFormatWriter> OutputFormat::createWriter (std::unique_ptr<juce::OutputStream>& stream, double rate, int channels,
                                                                   std::uint32_t serialNumber) const
{
    std::unique_ptr<juce::AudioFormatWriter> writer;
    switch (kind)
    {
        case Kind::flac:
            writer = FlacFileWriter::create (stream.get(), rate, (unsigned int) channels, (unsigned int) bits);
            break;
        case Kind::oggVorbis:
            // JUCE's "320 kbps", its quality index 9 as its writer turns it into Vorbis's quality.
            writer = OggVorbisFileWriter::create (stream.get(), rate, (unsigned int) channels, 9 * 0.1f, serialNumber);
            break;
        case Kind::wav:
        case Kind::aiff:
            // createWriterFor returns a raw pointer that the caller owns, hence the reset. The
            // empty braces pass no metadata, and 0 is the quality index.
            writer.reset (createFormat()->createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, 0));
            break;
    }
    // Released only on success, since a writer deletes its stream when destroyed. On failure
    // stream still owns it, so the caller can use it again.
    if (writer != nullptr)
        stream.release(); // the writer owns the stream now
    return writer;
}

std::unique_ptr<juce::AudioFormatReader> OutputFormat::createReader (std::unique_ptr<juce::InputStream> stream) const
{
    if (stream == nullptr)
        return {};
    // JUCE takes the raw stream; true has it delete the stream if no reader can be opened, so
    // nothing is left to free here on failure.
    return std::unique_ptr<juce::AudioFormatReader> (createFormat()->createReaderFor (stream.release(), true));
}

juce::String OutputFormat::whyNotWritable (double rate, int channels, juce::int64 frames) const
{
    // Declared before stream because the memory stream writes into it and must be gone first. The
    // trial writer is a temporary, destroyed as soon as the condition has been tested.
    juce::MemoryBlock header;
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::MemoryOutputStream> (header, false);
    if (createWriter (stream, rate, channels) == nullptr)
        return "the " + getName() + " encoder takes no " + (channels == 1 ? "mono" : "stereo") + " audio at " + juce::String (rate)
               + " Hz, the input's sample rate; a .wav or .aiff output takes it";
    // Stereo at 24 bits takes 6 bytes a frame, so 715653120 frames come to exactly 0xfff00000
    // bytes and are refused, while one frame fewer passes.
    if (kind == Kind::aiff && audioBytes (frames, channels, bits) >= aiffAudioLimit)
        return "an AIFF file holds less than 4 GB of audio, and this one would take "
               + juce::File::descriptionOfSizeInBytes (audioBytes (frames, channels, bits)) + "; a .wav output takes any length";
    return {};
}

juce::int64 OutputFormat::getMaximumBytes (double rate, int channels, juce::int64 frames) const
{
    // The header is what the writer puts before no audio: it keeps its size for any length (WAV's RF64 included).
    juce::MemoryBlock header;
    {
        // The size of header is read only after this scope, when the writer and its stream are
        // gone and have put everything into the block.
        std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::MemoryOutputStream> (header, false);
        if (createWriter (stream, rate, channels) == nullptr)
            return 0;
    }
    // For 1000 stereo frames, 16 bit FLAC counts 17 bits a sample, 34000 bits or 4250 bytes; Ogg
    // Vorbis counts 2000 bytes.
    const int bitsStored = kind == Kind::flac ? bits + 1 : kind == Kind::oggVorbis ? 8 : bits;
    const auto audio = audioBytes (frames, channels, bitsStored);
    // WAV and AIFF chunks are padded to an even length: 3 mono frames at 24 bits are 9 bytes,
    // stored as 10.
    return (juce::int64) header.getSize() + audio + (audio & 1);
}

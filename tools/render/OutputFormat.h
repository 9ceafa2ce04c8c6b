#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>

/** The file format sulcato-render writes its output in, chosen by the end of the output's name, case ignored:
    ".wav" and ".wave" WAV, ".aif" and ".aiff" AIFF, ".flac" FLAC, ".ogg" Ogg Vorbis. The name of another
    audio format (".mp3", ".m4a", ".opus", ".raw"...) is refused, as it would hold something other than its
    name says; any other name (none, ".tmp", ".part") is written as WAV, as every name was before the other
    formats were written: scripts render to a temporary name and rename the file.

    Sample formats: WAV 16 or 24 bit integer or 32 bit float; AIFF and FLAC 16 or 24 bit integer (JUCE 7.0.5
    writes no float AIFF, and no FLAC deeper than 24 bits); Ogg Vorbis has none: it is encoded from the whole
    signal at the quality JUCE calls "320 kbps" (Vorbis quality 0.9), clipped at full scale as JUCE's writer
    takes it. FLAC takes every rate up to 655350 Hz (see FlacFileWriter), Ogg Vorbis up to 200 kHz. Any thread. */
class OutputFormat
{
public:
    enum class Kind
    {
        wav,
        aiff,
        flac,
        oggVorbis
    };

    /** The format output's name asks for, at bitsPerSample (16, 24 or 32; 0 for the deepest the format holds:
        32 bit float in WAV, 24 bit in AIFF and FLAC). Fails, saying why and what is written, for the name of a
        format that is not written, or a depth the format does not hold (any depth given for Ogg Vorbis). */
    static juce::Result choose (const juce::File& output, int bitsPerSample, OutputFormat& chosen);

    Kind getKind() const noexcept { return kind; }
    /** "WAV", "AIFF", "FLAC" or "Ogg Vorbis". */
    juce::String getName() const;
    /** The depth of the codes the writer takes: 16, 24, or 32 (WAV's float; Ogg Vorbis's integer codes). */
    int getBitsPerSample() const noexcept { return bits; }

    /** Why audio of this rate, channel count and length cannot be written in the format (a rate the FLAC or
        Vorbis encoder does not take, an AIFF file past its 4 GB), in words that follow the file's name and a
        colon; empty when it can. */
    juce::String whyNotWritable (double rate, int channels, juce::int64 frames) const;

    /** A writer onto stream, which it then owns (stream is left empty); null when the format cannot write such
        audio (whyNotWritable says why), stream then left as it was. An Ogg Vorbis stream is given serialNumber,
        so that the same audio makes the same file. */
    std::unique_ptr<juce::AudioFormatWriter> createWriter (std::unique_ptr<juce::OutputStream>& stream, double rate, int channels,
                                                           std::uint32_t serialNumber = 0) const;

    /** A reader of a file written in the format, taking stream; null when the bytes are not such a file. */
    std::unique_ptr<juce::AudioFormatReader> createReader (std::unique_ptr<juce::InputStream> stream) const;

    /** The bytes a file of this audio takes at most, its header included: exactly what the WAV or AIFF file
        takes; for FLAC, whose encoder stores a block as it stands where it cannot shrink it, each sample at one
        bit more than its depth (room for a stereo side channel's extra bit and the frames' headers); for Ogg
        Vorbis 8 bits a sample, where white noise clipped at full scale takes under 6 at this quality. 0 when
        the format cannot write such audio. */
    juce::int64 getMaximumBytes (double rate, int channels, juce::int64 frames) const;

private:
    std::unique_ptr<juce::AudioFormat> createFormat() const;

    Kind kind = Kind::wav;
    int bits = 32;
};

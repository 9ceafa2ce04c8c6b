#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <FLAC/stream_encoder.h>

#include <memory>

/** Writes a FLAC stream through libFLAC with the settings JUCE 7.0.5's writer gives it (the default compression,
    mid-side stereo, escape coding), so that its files are that writer's byte for byte at the rates it takes. It
    takes every rate FLAC's header holds up to maxSampleRate as well: JUCE's writer keeps to FLAC's streamable
    subset, whose frames must name their rate, which none above 65535 Hz but multiples of 10 can (96001 Hz);
    such a stream is written outside the subset, its frames leaving the rate to the stream's header, as libFLAC
    and the common decoders read it. The stream must be seekable: libFLAC writes the stream information (the
    length, the checksum of the audio) at its start once the last frame is in. Integer samples of 16 or 24 bits,
    given as 32 bit codes (AudioFormatWriter's convention). One thread at a time. */
class FlacFileWriter : public juce::AudioFormatWriter
{
public:
    /** The highest rate written: FLAC's limit before libFLAC 1.4, which decoders of earlier versions keep. */
    static constexpr unsigned int maxSampleRate = 655350;

    /** A writer onto stream (owned once made, left to the caller otherwise); null when libFLAC takes no such
        stream (a rate above maxSampleRate, a depth other than 16 or 24 bits, more than 8 channels). */
    static std::unique_ptr<FlacFileWriter> create (juce::OutputStream* stream, double rate, unsigned int channels, unsigned int bits);

    /** Finishes the stream: its last frame, then its stream information. */
    ~FlacFileWriter() override;

    bool write (const int** samples, int numSamples) override;

private:
    FlacFileWriter (juce::OutputStream* stream, double rate, unsigned int channels, unsigned int bits);

    static FLAC__StreamEncoderWriteStatus writeBytes (const FLAC__StreamEncoder*, const FLAC__byte bytes[], size_t count, uint32_t samples,
                                                      uint32_t frame, void* writer);
    static FLAC__StreamEncoderSeekStatus seek (const FLAC__StreamEncoder*, FLAC__uint64 offset, void* writer);
    static FLAC__StreamEncoderTellStatus tell (const FLAC__StreamEncoder*, FLAC__uint64* offset, void* writer);

    struct EncoderDeleter
    {
        void operator() (FLAC__StreamEncoder* encoder) const { FLAC__stream_encoder_delete (encoder); }
    };

    std::unique_ptr<FLAC__StreamEncoder, EncoderDeleter> encoder;
    const juce::int64 start; // where the stream begins in the output
    std::vector<FLAC__int32> shifted;
    std::vector<const FLAC__int32*> channelsShifted;
};

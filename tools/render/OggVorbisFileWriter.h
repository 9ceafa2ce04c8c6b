#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstdint>
#include <memory>

/** Writes an Ogg Vorbis stream through libvorbisenc and libogg as JUCE 7.0.5's writer does (the same encoder
    set-up, no tags but the encoder's vendor string, the same pages), but with the stream's serial number given:
    JUCE's writer draws it at random, so the same audio made another file every time, its pages' checksums with
    it. Integer samples given as 32 bit codes (AudioFormatWriter's convention), scaled to full scale as JUCE's
    writer scales them. One thread at a time. */
class OggVorbisFileWriter : public juce::AudioFormatWriter
{
public:
    /** A writer onto stream (owned once made, left to the caller otherwise), encoding at quality (0 to 1, as
        vorbis_encode_init_vbr takes it); null when the encoder takes no such audio (above 200 kHz, among others). */
    static std::unique_ptr<OggVorbisFileWriter> create (juce::OutputStream* stream, double rate, unsigned int channels, float quality,
                                                        std::uint32_t serialNumber);

    /** Ends the stream: its last packet and page. */
    ~OggVorbisFileWriter() override;

    /** False once a write to the stream failed. */
    bool write (const int** samples, int numSamples) override;

private:
    OggVorbisFileWriter (juce::OutputStream* stream, double rate, unsigned int channels);

    /** Hands what the encoder has taken so far to the stream, page by page; numSamples 0 ends the stream. */
    void encode (int numSamples);

    vorbis_info info {};
    vorbis_comment comment {};
    vorbis_dsp_state state {};
    vorbis_block block {};
    ogg_stream_state pages {};
    bool started = false;
    bool written = true;
};

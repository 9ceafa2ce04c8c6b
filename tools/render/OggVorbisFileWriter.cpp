/*
 * Encodes 32 bit integer codes as Ogg Vorbis. create sets up the encoder and writes the three
 * header packets; write scales each block to floats in the encoder's own buffer, and encode moves
 * whatever is ready from blocks to packets to pages to the output. The destructor runs encode once
 * more with 0 samples to end the stream. The flag written is shared by all of these and stays
 * false after the first failed write.
 */
#include "tools/render/OggVorbisFileWriter.h"

#include <vorbis/vorbisenc.h>

OggVorbisFileWriter::OggVorbisFileWriter (juce::OutputStream* stream, double rate, unsigned int channels)
    : juce::AudioFormatWriter (stream, "Ogg-Vorbis file", rate, channels, 32)
{
    // Done here because the destructor clears info even when create gives up before the other
    // structures exist.
    vorbis_info_init (&info);
}

std::unique_ptr<OggVorbisFileWriter> OggVorbisFileWriter::create (juce::OutputStream* stream, double rate, unsigned int channels,
                                                                  float quality, std::uint32_t serialNumber)
{
    if (stream == nullptr)
        return {};
    std::unique_ptr<OggVorbisFileWriter> writer (new OggVorbisFileWriter (stream, rate, channels));
    if (vorbis_encode_init_vbr (&writer->info, (long) channels, (long) rate, quality) != 0)
    {
        writer->output = nullptr; // the caller's still
        return {};
    }
    // From here on the destructor has an encoder to drain and clear; before this it must touch
    // only info.
    writer->started = true;
    vorbis_comment_init (&writer->comment);
    vorbis_analysis_init (&writer->state, &writer->info);
    vorbis_block_init (&writer->state, &writer->block);
    ogg_stream_init (&writer->pages, (int) serialNumber);

    ogg_packet identification, comments, codebooks;
    vorbis_analysis_headerout (&writer->state, &writer->comment, &identification, &comments, &codebooks);
    for (auto* packet : { &identification, &comments, &codebooks })
        ogg_stream_packetin (&writer->pages, packet);
    // The headers on pages of their own, as the format asks.
    ogg_page page;
    // Flushing forces out pages that are not full, so audio starts on a fresh page. A failure here
    // doesn't stop create: the writer is returned, and its first write reports false.
    while (ogg_stream_flush (&writer->pages, &page) != 0)
        writer->written = writer->written && writer->output->write (page.header, (size_t) page.header_len)
                          && writer->output->write (page.body, (size_t) page.body_len);
    return writer;
}

OggVorbisFileWriter::~OggVorbisFileWriter()
{
    if (started)
    {
        // The last pages need every structure intact, so this precedes the clearing, and info goes
        // last because the encoder state refers to it.
        encode (0);
        ogg_stream_clear (&pages);
        vorbis_block_clear (&block);
        vorbis_dsp_clear (&state);
        vorbis_comment_clear (&comment);
    }
    vorbis_info_clear (&info);
    if (output != nullptr)
        output->flush();
}

bool OggVorbisFileWriter::write (const int** samples, int numSamples)
{
    // No samples would tell the encoder the stream ends.
    if (numSamples <= 0)
        return written;
    // Divides by 2^31, so code 0x40000000 becomes 0.5 and the lowest code exactly -1.0.
    constexpr double fullScale = 1.0 / 0x80000000u;
    float** const buffers = vorbis_analysis_buffer (&state, numSamples);
    for (unsigned int ch = 0; ch < numChannels; ++ch)
        if (samples[ch] != nullptr)
            for (int i = 0; i < numSamples; ++i)
                buffers[ch][i] = (float) (samples[ch][i] * fullScale);
    encode (numSamples);
    return written;
}

void OggVorbisFileWriter::encode (int numSamples)
{
    vorbis_analysis_wrote (&state, numSamples);
    ogg_packet packet;
    ogg_page page;
    // The encoder gives a block only when it has gathered enough samples, so a short write may put
    // out nothing and leave its audio for a later call.
    while (vorbis_analysis_blockout (&state, &block) == 1)
    {
        vorbis_analysis (&block, nullptr);
        vorbis_bitrate_addblock (&block);
        while (vorbis_bitrate_flushpacket (&state, &packet) != 0)
        {
            ogg_stream_packetin (&pages, &packet);
            while (ogg_stream_pageout (&pages, &page) != 0)
            {
                // After a failure the && skips further output, but the loops still drain the
                // encoder.
                written = written && output->write (page.header, (size_t) page.header_len)
                          && output->write (page.body, (size_t) page.body_len);
                if (ogg_page_eos (&page) != 0)
                    break;
            }
        }
    }
}

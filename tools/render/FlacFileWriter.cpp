/*
 * Encodes 32 bit integer codes as FLAC by giving libFLAC callbacks onto a JUCE stream. create
 * configures the encoder and passes the writer itself as the callbacks' client pointer; write
 * shifts each block to the stream's depth and feeds it in, and libFLAC calls writeBytes when it
 * has bytes ready. The destructor finishes the encoder, which goes back through seek to fill in
 * the stream information.
 */
#include "tools/render/FlacFileWriter.h"

#include <FLAC/format.h>

// Reads the stream's position, so create has to turn a null stream away first.
FlacFileWriter::FlacFileWriter (juce::OutputStream* stream, double rate, unsigned int channels, unsigned int bits)
    : juce::AudioFormatWriter (stream, "FLAC file", rate, channels, bits),
      encoder (FLAC__stream_encoder_new()),
      start (std::max<juce::int64> (0, stream->getPosition()))
{
}

std::unique_ptr<FlacFileWriter> FlacFileWriter::create (juce::OutputStream* stream, double rate, unsigned int channels, unsigned int bits)
{
    // Only whole rates pass: 44100.5 becomes 44100 here, no longer equals rate and is refused.
    const auto wholeRate = (unsigned int) rate;
    if (stream == nullptr || (double) wholeRate != rate || wholeRate > maxSampleRate || (bits != 16 && bits != 24))
        return {};
    std::unique_ptr<FlacFileWriter> writer (new FlacFileWriter (stream, rate, channels, bits));
    auto* e = writer->encoder.get();
    const bool stereo = channels == 2;
    // Stops at the first refusal. Initialising comes last because libFLAC takes settings only
    // before it; block size 0 leaves the choice to libFLAC.
    const bool made = e != nullptr
                      && FLAC__stream_encoder_set_streamable_subset (e, FLAC__format_sample_rate_is_subset (wholeRate))
                      && FLAC__stream_encoder_set_do_mid_side_stereo (e, stereo)
                      && FLAC__stream_encoder_set_loose_mid_side_stereo (e, stereo)
                      && FLAC__stream_encoder_set_channels (e, channels)
                      && FLAC__stream_encoder_set_bits_per_sample (e, bits)
                      && FLAC__stream_encoder_set_sample_rate (e, wholeRate)
                      && FLAC__stream_encoder_set_blocksize (e, 0)
                      && FLAC__stream_encoder_set_do_escape_coding (e, true)
                      && FLAC__stream_encoder_init_stream (e, writeBytes, seek, tell, nullptr, writer.get())
                             == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    if (! made)
    {
        // The base class deletes output in its destructor, so it is cleared before writer goes out
        // of scope.
        writer->output = nullptr; // the caller's still
        writer->encoder.reset();
        return {};
    }
    return writer;
}

FlacFileWriter::~FlacFileWriter()
{
    // Finishing calls the callbacks, so output must still be alive; the base class deletes it
    // after this body.
    if (encoder != nullptr)
        FLAC__stream_encoder_finish (encoder.get());
    if (output != nullptr)
        output->flush();
}

bool FlacFileWriter::write (const int** samples, int numSamples)
{
    // The codes come at 32 bits; the encoder takes them at the stream's depth.
    const auto shift = 32 - (int) bitsPerSample;
    // Channels lie end to end: with 2 channels of 512 samples the second starts at 512. The resize
    // comes before pointers are taken, since growing moves the data. At 24 bits shift is 8, so
    // 0x12345600 becomes 0x123456.
    shifted.resize ((size_t) numChannels * (size_t) std::max (0, numSamples));
    channelsShifted.assign (numChannels, nullptr);
    for (unsigned int ch = 0; ch < numChannels && samples[ch] != nullptr; ++ch)
    {
        auto* to = shifted.data() + (size_t) ch * (size_t) numSamples;
        for (int i = 0; i < numSamples; ++i)
            to[i] = samples[ch][i] >> shift;
        channelsShifted[ch] = to;
    }
    return FLAC__stream_encoder_process (encoder.get(), channelsShifted.data(), (uint32_t) numSamples) != 0;
}

FLAC__StreamEncoderWriteStatus FlacFileWriter::writeBytes (const FLAC__StreamEncoder*, const FLAC__byte bytes[], size_t count, uint32_t,
                                                           uint32_t, void* writer)
{
    return static_cast<FlacFileWriter*> (writer)->output->write (bytes, count) ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
                                                                              : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
}

FLAC__StreamEncoderSeekStatus FlacFileWriter::seek (const FLAC__StreamEncoder*, FLAC__uint64 offset, void* writer)
{
    auto& self = *static_cast<FlacFileWriter*> (writer);
    // libFLAC counts from its own first byte: with start 100, offset 42 is position 142, and tell
    // turns 142 back into 42.
    return self.output->setPosition (self.start + (juce::int64) offset) ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK
                                                                        : FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
}

FLAC__StreamEncoderTellStatus FlacFileWriter::tell (const FLAC__StreamEncoder*, FLAC__uint64* offset, void* writer)
{
    auto& self = *static_cast<FlacFileWriter*> (writer);
    *offset = (FLAC__uint64) (self.output->getPosition() - self.start);
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

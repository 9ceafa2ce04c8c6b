#include "framework/FlacFileReader.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Reads that start this far past the buffered frame or less decode on instead of seeking.
constexpr juce::int64 decodeOnFrames = 1 << 16;
}

struct FlacFileReader::Decoder
{
    Decoder() = default;
    ~Decoder()
    {
        if (handle != nullptr)
            FLAC__stream_decoder_delete (handle);
    }
    Decoder (const Decoder&) = delete;
    Decoder& operator= (const Decoder&) = delete;

    FLAC__StreamDecoder* const handle = FLAC__stream_decoder_new();
};

struct FlacFileReader::Callbacks
{
    static FlacFileReader& of (void* client) { return *static_cast<FlacFileReader*> (client); }

    static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
    {
        auto& reader = of (client);
        // A count also stops where no frame comes for a long way (bytes that hold none).
        if (reader.countShouldEnd())
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        const auto left = reader.streamEnd() - reader.input->getPosition();
        const auto wanted = (int) std::min<juce::int64> ((juce::int64) std::min<size_t> (*bytes, INT_MAX), std::max<juce::int64> (0, left));
        const auto got = wanted > 0 ? reader.input->read (buffer, wanted) : 0;
        *bytes = (size_t) std::max (0, got);
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__StreamDecoderSeekStatus seek (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
    {
        return offset <= (FLAC__uint64) LLONG_MAX && of (client).input->setPosition ((juce::int64) offset)
                   ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                   : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tell (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
    {
        const auto position = of (client).input->getPosition();
        if (position < 0)
            return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
        *offset = (FLAC__uint64) position;
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus length (const FLAC__StreamDecoder*, FLAC__uint64* bytes, void* client)
    {
        if (of (client).input->getTotalLength() < 0)
            return FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR;
        *bytes = (FLAC__uint64) of (client).streamEnd();
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool eof (const FLAC__StreamDecoder*, void* client)
    {
        auto& reader = of (client);
        return reader.input->isExhausted() || reader.input->getPosition() >= reader.streamEnd() ? 1 : 0;
    }

    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const samples[],
                                                 void* client)
    {
        const auto& header = frame->header;
        // The library numbers every frame it delivers by its first sample, also after a seek.
        const auto first = header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER ? (juce::int64) header.number.sample_number : -1;
        return of (client).takeFrame ((int) header.channels, header.bits_per_sample, (int) header.blocksize, first, samples)
                   ? FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE
                   : FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }

    static void metadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* client)
    {
        if (block->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        auto& reader = of (client);
        const auto& info = block->data.stream_info;
        reader.sampleRate = (double) info.sample_rate;
        reader.numChannels = info.channels;
        reader.bitsPerSample = info.bits_per_sample;
        reader.lengthInSamples = (juce::int64) info.total_samples;
        reader.hasStreamInfo = true;
    }

    // A frame lost (no sync where one was due), a damaged header or frame (checksum), a stream it cannot parse.
    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client) { of (client).noteDamage(); }
};

FlacFileReader::FlacFileReader (juce::InputStream* in) : CheckedAudioReader (in, juce::FlacAudioFormat().getFormatName()) {}

FlacFileReader::~FlacFileReader() = default;

std::unique_ptr<FlacFileReader> FlacFileReader::open (std::unique_ptr<juce::InputStream> in, std::function<bool()> shouldStop,
                                                     double longestSeconds)
{
    if (in == nullptr)
        return {};
    std::unique_ptr<FlacFileReader> reader (new FlacFileReader (in.release()));
    reader->stopCount = std::move (shouldStop);
    if (! reader->start (longestSeconds))
        return {};
    return reader;
}

bool FlacFileReader::countShouldEnd()
{
    if (! countingOnly)
        return false;
    if (longestCount > 0 && countedLength > longestCount)
        countTooLong = true;
    else if (stopCount && stopCount())
        countStopped = true;
    return countTooLong || countStopped;
}

juce::int64 FlacFileReader::streamEnd() const
{
    if (tagStart >= 0)
        return tagStart;
    const auto total = input->getTotalLength();
    return total >= 0 ? total : std::numeric_limits<juce::int64>::max();
}

bool FlacFileReader::start (double longestSeconds)
{
    // A tagger's ID3v1 tag after the stream (its last 128 bytes, "TAG" first) is no part of it: a count of
    // the frames of a stream of unknown length took it for damage after the last frame. Those three bytes
    // may as well be a frame's, so they begin a tag only where the frames end before them, which the count
    // finds out. A stream of known length needs no such cut: the library stops at its length by itself.
    juce::int64 possibleTag = -1;
    if (const auto total = input->getTotalLength(); total >= 128 + 4)
    {
        char tag[3] {};
        if (input->setPosition (total - 128) && input->read (tag, 3) == 3 && std::memcmp (tag, "TAG", 3) == 0)
            possibleTag = total - 128;
        if (! input->setPosition (0))
            return false;
    }

    decoder = std::make_unique<Decoder>();
    auto* const d = decoder->handle;
    if (d == nullptr
        || FLAC__stream_decoder_init_stream (d, Callbacks::read, Callbacks::seek, Callbacks::tell, Callbacks::length, Callbacks::eof,
                                             Callbacks::write, Callbacks::metadata, Callbacks::error, this)
               != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return false;

    if (! FLAC__stream_decoder_process_until_end_of_metadata (d) || ! hasStreamInfo || sampleRate <= 0.0 || numChannels < 1
        || numChannels > FLAC__MAX_CHANNELS || bitsPerSample < 4 || bitsPerSample > 32)
        return false;

    // A length left open, or more than the bytes could hold, is no measure of the audio: the frames are.
    const auto announced = lengthInSamples;
    const auto bytes = streamEnd();
    if (announced == 0 || (bytes >= 0 && (double) announced > (double) bytes * maxFramesPerByte))
    {
        longestCount = longestSeconds > 0.0 ? (juce::int64) std::ceil (longestSeconds * sampleRate) : 0;
        countingOnly = true;
        FLAC__stream_decoder_process_until_end_of_stream (d);
        countingOnly = false;
        if (countStopped)
            return false;
        // Damage met only after a last frame that ends where those bytes begin is the tag.
        if (possibleTag >= 0 && ! countTooLong && countedBytesEnd == possibleTag && (countDamagedAt < 0 || countDamagedAt == countedLength))
        {
            tagStart = possibleTag;
            countDamagedAt = -1;
        }
        decoderError = false;
        if (! FLAC__stream_decoder_reset (d) || ! FLAC__stream_decoder_process_until_end_of_metadata (d))
            return false;
        // The reset read the stream information, and its length, again.
        if (countTooLong)
        {
            lengthInSamples = std::max (announced, countedLength);
        }
        else
        {
            lengthInSamples = announced == 0 ? countedLength : announced;
            // Said when the file is checked, before a sample is read: reads up to a counted length would
            // never meet damage after the last whole frame (a frame cut short).
            if (countDamagedAt >= 0)
                failAt (countDamagedAt);
            if (countedLength < lengthInSamples)
                failAt (countedLength);
        }
    }

    buffered.assign (numChannels, {});
    return true;
}

bool FlacFileReader::takeFrame (int channels, unsigned int bits, int blockSize, juce::int64 firstFrame, const int* const* samples)
{
    // A frame laid out unlike the stream information is damage the checksum did not catch.
    if (channels != (int) numChannels || bits != bitsPerSample || blockSize <= 0)
    {
        noteDamage();
        return false;
    }
    if (countingOnly)
    {
        countedLength += blockSize;
        // Where the frame ends: the library has read it whole, up to its checksum.
        if (FLAC__uint64 end = 0; FLAC__stream_decoder_get_decode_position (decoder->handle, &end))
            countedBytesEnd = (juce::int64) end;
        return ! countShouldEnd();
    }

    const auto shift = 32 - (int) bitsPerSample;
    for (int ch = 0; ch < channels; ++ch)
    {
        auto& plane = buffered[(size_t) ch];
        if (plane.size() < (size_t) blockSize)
            plane.resize ((size_t) blockSize);
        for (int i = 0; i < blockSize; ++i)
            plane[(size_t) i] = (int) ((juce::uint32) samples[ch][i] << shift);
    }
    bufferedStart = firstFrame >= 0 ? firstFrame : bufferedEnd();
    bufferedLength = blockSize;
    ++framesTaken;
    return true;
}

void FlacFileReader::noteDamage() noexcept
{
    decoderError = true;
    if (countingOnly && countDamagedAt < 0)
        countDamagedAt = countedLength;
}

bool FlacFileReader::decodeFrameAt (juce::int64 position)
{
    auto* const d = decoder->handle;
    decoderError = false;

    if (position < bufferedStart || position > bufferedEnd() + decodeOnFrames)
    {
        // The library delivers the frame from the sample sought on, while it seeks.
        const bool sought = FLAC__stream_decoder_seek_absolute (d, (FLAC__uint64) position) != 0;
        if (! sought)
            FLAC__stream_decoder_flush (d); // leaves the seek error state, so that a later read may seek again
        if (! sought || decoderError || position < bufferedStart || position >= bufferedEnd())
        {
            failAt (position);
            return false;
        }
        return true;
    }

    // The next frame of the stream, which must start where the buffered one ends.
    const auto expected = bufferedEnd();
    const auto taken = framesTaken;
    const bool decoded = FLAC__stream_decoder_process_single (d) != 0;
    if (! decoded || decoderError)
    {
        failAt (expected);
        return false;
    }
    if (framesTaken == taken)
    {
        // No frame: a metadata block was read, or the stream ended before the length it announced.
        if (FLAC__stream_decoder_get_state (d) >= FLAC__STREAM_DECODER_END_OF_STREAM)
        {
            failAt (expected);
            return false;
        }
        return true;
    }
    if (bufferedStart != expected)
    {
        failAt (expected);
        return false;
    }
    return true;
}

bool FlacFileReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                                  int numSamples)
{
    // Frames past the announced end read as silence, as with every reader.
    clearSamplesBeyondAvailableLength (destSamples, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples, lengthInSamples);

    while (numSamples > 0)
    {
        if (getFailedFrame() >= 0 && startSampleInFile >= getFailedFrame())
            return false;

        if (startSampleInFile >= bufferedStart && startSampleInFile < bufferedEnd())
        {
            const auto from = (size_t) (startSampleInFile - bufferedStart);
            const auto count = (int) std::min<juce::int64> (numSamples, bufferedEnd() - startSampleInFile);
            for (int ch = 0; ch < numDestChannels; ++ch)
            {
                if (destSamples[ch] == nullptr)
                    continue;
                auto* dest = destSamples[ch] + startOffsetInDestBuffer;
                if (ch < (int) numChannels)
                    std::memcpy (dest, buffered[(size_t) ch].data() + from, (size_t) count * sizeof (int));
                else
                    std::memset (dest, 0, (size_t) count * sizeof (int));
            }
            startSampleInFile += count;
            startOffsetInDestBuffer += count;
            numSamples -= count;
            continue;
        }

        if (! decodeFrameAt (startSampleInFile))
            return false;
    }
    return true;
}

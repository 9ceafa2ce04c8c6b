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
        // A pass over the frames also stops where no frame comes for a long way (bytes that hold none).
        if (reader.passShouldEnd())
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
    reader->stopRequest = std::move (shouldStop);
    if (! reader->start (longestSeconds))
        return {};
    return reader;
}

bool FlacFileReader::passShouldEnd()
{
    if (pass == Pass::reading)
        return false;
    if (! stopped && stopRequest && stopRequest())
        stopped = true;
    // A count ends where the order breaks or damage comes: whatever comes after, it cannot be read.
    return stopped || countTooLong || (pass == Pass::counting && countEnded);
}

juce::int64 FlacFileReader::streamEnd() const
{
    if (bytesEnd >= 0)
        return bytesEnd;
    const auto total = input->getTotalLength();
    return total >= 0 ? total : std::numeric_limits<juce::int64>::max();
}

bool FlacFileReader::rewind()
{
    decoderError = false;
    // The reset reads the stream information, and its length, again.
    return FLAC__stream_decoder_reset (decoder->handle) && FLAC__stream_decoder_process_until_end_of_metadata (decoder->handle);
}

bool FlacFileReader::start (double longestSeconds)
{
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
    buffered.assign (numChannels, {});

    // The first frame tells where the stream's positions begin: where it comes right after the stream
    // information, whole. Else the audio stops at once, wherever the frames after it begin.
    const auto announced = lengthInSamples;
    if (FLAC__uint64 at = 0; FLAC__stream_decoder_get_decode_position (d, &at))
        firstFrameAt = (juce::int64) at;
    if (! probeFrameAt (-1))
        return false;
    if (probed.laidOut && probed.bytesEnd >= 0 && ! decoderError)
        firstPosition = probed.start;
    if (! rewind())
        return false;

    // A length left open, or more than the bytes could hold, is no measure of the audio: the frames are.
    if (announced == 0 || (double) announced > (double) streamEnd() * maxFramesPerByte)
        return measure (longestSeconds, announced);

    // The library stops at the length announced, counted in positions; a first frame past it holds nothing
    // that was announced.
    lengthInSamples = announced - firstPosition;
    if (lengthInSamples <= 0)
    {
        lengthInSamples = announced;
        failAt (0);
    }
    return true;
}

bool FlacFileReader::probeFrameAt (juce::int64 at)
{
    auto* const d = decoder->handle;
    probed = {};
    if (at >= 0 && (! input->setPosition (at) || ! FLAC__stream_decoder_flush (d)))
        return true; // nothing probed
    decoderError = false;
    pass = Pass::probing;
    FLAC__stream_decoder_process_single (d);
    pass = Pass::reading;
    return ! stopped;
}

bool FlacFileReader::measure (double longestSeconds, juce::int64 announced)
{
    longestCount = longestSeconds > 0.0 ? (juce::int64) std::ceil (longestSeconds * sampleRate) : 0;
    Walk walk;
    if (! walkFrames (walk))
        return false;

    if (walk.stopsAt < 0 && walk.length > 0 && ! countTooLong)
    {
        // The frames add up to where the last one's header says it begins, or their order breaks somewhere
        // (the positions go back or on): it is found by decoding them, which the walk could not afford to do.
        if (! probeFrameAt (walk.lastStart))
            return false;
        const bool inOrder = probed.laidOut && probed.bytesEnd == walk.lastEnd && ! decoderError
                             && probed.end() - firstPosition == walk.length;
        if (! inOrder)
        {
            const auto counted = countInOrder();
            if (counted < 0)
                return false;
            if (counted < walk.length)
                walk.stopsAt = counted;
        }
    }
    if (! rewind())
        return false;

    const auto held = walk.stopsAt >= 0 ? walk.stopsAt : walk.length;
    if (countTooLong)
    {
        lengthInSamples = std::max (announced - firstPosition, walk.length);
        return true;
    }
    lengthInSamples = announced == 0 ? held : announced - firstPosition;
    // Said when the file is checked, before a sample is read: reads up to that length would never meet what
    // comes after it (a frame cut short, damage after the last whole frame).
    if (walk.stopsAt >= 0 || held < lengthInSamples)
        failAt (held);
    return true;
}

bool FlacFileReader::walkFrames (Walk& walk)
{
    // The library parses each frame up to its checksum but decodes no sample of it: a frame of silence that
    // holds 65536 samples in a few bytes costs no more than its bytes.
    auto* const d = decoder->handle;
    auto frameStart = firstFrameAt;
    damageMet = 0;
    pass = Pass::walking;
    while (! passShouldEnd())
    {
        const auto damageBefore = damageMet;
        const bool skipped = FLAC__stream_decoder_skip_single_frame (d) != 0 && FLAC__stream_decoder_get_state (d) < FLAC__STREAM_DECODER_END_OF_STREAM;
        if (! skipped)
            break;
        // A frame after damage, or laid out unlike the stream information (damage the checksum did not catch):
        // the audio stops before it.
        const auto blockSize = (juce::int64) FLAC__stream_decoder_get_blocksize (d);
        FLAC__uint64 end = 0;
        if (damageMet != damageBefore || blockSize <= 0 || FLAC__stream_decoder_get_channels (d) != numChannels
            || FLAC__stream_decoder_get_bits_per_sample (d) != bitsPerSample || ! FLAC__stream_decoder_get_decode_position (d, &end))
        {
            walk.stopsAt = walk.length;
            break;
        }
        walk.length += blockSize;
        walk.lastStart = frameStart;
        walk.lastEnd = frameStart = (juce::int64) end;
        if (longestCount > 0 && walk.length > longestCount)
            countTooLong = true;
    }
    pass = Pass::reading;
    if (stopped)
        return false;
    if (walk.stopsAt >= 0 || countTooLong)
        return true;

    // After the last whole frame: nothing; a frame begun there (its sync code) and damaged or cut off by the end
    // of the file, where the audio stops; or bytes that begin no frame (a tag, zeros a writer left), which are
    // no part of the stream. (The library says the same of the last two.)
    if (const auto total = input->getTotalLength(); frameStart < total)
    {
        juce::uint8 sync[2] {};
        const auto got = input->setPosition (frameStart) ? input->read (sync, 2) : 0;
        if (got >= 1 && sync[0] == 0xff && (got == 1 || (sync[1] & 0xfe) == 0xf8))
            walk.stopsAt = walk.length;
        else
            bytesEnd = frameStart;
    }
    return true;
}

juce::int64 FlacFileReader::countInOrder()
{
    if (! rewind())
        return -1;
    countedLength = 0;
    countedBlock = 0;
    countedBytesEnd = -1;
    countEnded = false;
    pass = Pass::counting;
    FLAC__stream_decoder_process_until_end_of_stream (decoder->handle);
    pass = Pass::reading;
    return stopped ? -1 : countedLength;
}

bool FlacFileReader::takeFrame (int channels, unsigned int bits, int blockSize, juce::int64 firstFrame, const int* const* samples)
{
    // A frame laid out unlike the stream information is damage the checksum did not catch.
    const bool laidOut = channels == (int) numChannels && bits == bitsPerSample && blockSize > 0;
    if (pass == Pass::probing)
    {
        // What ended where the next one ends was silence the library made up for a gap in the positions
        // (see below): the last frame it delivers is the one that lies there.
        probed = { firstFrame, blockSize, -1, laidOut && firstFrame >= 0 };
        if (FLAC__uint64 end = 0; FLAC__stream_decoder_get_decode_position (decoder->handle, &end))
            probed.bytesEnd = (juce::int64) end;
        return true;
    }
    if (! laidOut)
    {
        noteDamage();
        return false;
    }
    if (pass == Pass::counting)
    {
        if (countEnded)
            return false;
        // Where a frame's position jumps past the end of the one before, the library delivers silence for the
        // gap (up to 5 s) once it has read that frame, and then the frame: what ended where the next one ends
        // was that silence, no frame of the stream. The library has read a frame whole, up to its checksum.
        if (FLAC__uint64 end = 0; FLAC__stream_decoder_get_decode_position (decoder->handle, &end))
        {
            if ((juce::int64) end == countedBytesEnd)
                countedLength -= countedBlock;
            countedBytesEnd = (juce::int64) end;
        }
        // It must begin where the frames before it end.
        if (firstFrame != firstPosition + countedLength)
        {
            countEnded = true;
            return false;
        }
        countedLength += blockSize;
        countedBlock = blockSize;
        return ! passShouldEnd();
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
    bufferedStart = firstFrame >= 0 ? firstFrame - firstPosition : bufferedEnd();
    bufferedLength = blockSize;
    ++framesTaken;
    return true;
}

void FlacFileReader::noteDamage() noexcept
{
    decoderError = true;
    ++damageMet;
    if (pass == Pass::counting)
        countEnded = true;
}

bool FlacFileReader::decodeFrameAt (juce::int64 position)
{
    auto* const d = decoder->handle;
    decoderError = false;

    if (position < bufferedStart || position > bufferedEnd() + decodeOnFrames)
    {
        // The library delivers the frame from the sample sought on, while it seeks.
        const bool sought = FLAC__stream_decoder_seek_absolute (d, (FLAC__uint64) (position + firstPosition)) != 0;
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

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
// The search for a stream's last frame decodes from this many bytes before the end of the stream, then from
// four times as many, and so on: a stream's own last frames lie in the first stretch or two.
constexpr juce::int64 firstSearchBytes = 1024;
// What the search may cost before the frames are counted from the start instead, a few tenths of a second:
// a sample (times channels) decoded, a byte read, the largest frame for each frame it could not decode (the
// library decodes such a frame before its checksum tells). Only bytes made to look like frames cost that much.
constexpr juce::int64 searchBudgetUnits = (juce::int64) 1 << 27;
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
        // A search or a count also stops where no frame comes for a long way (bytes that hold none).
        if (reader.passShouldEnd())
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        const auto left = reader.streamEnd() - reader.input->getPosition();
        const auto wanted = (int) std::min<juce::int64> ((juce::int64) std::min<size_t> (*bytes, INT_MAX), std::max<juce::int64> (0, left));
        const auto got = wanted > 0 ? reader.input->read (buffer, wanted) : 0;
        *bytes = (size_t) std::max (0, got);
        if (reader.pass == Pass::searching)
            reader.searchBudget -= got;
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
    if (pass == Pass::counting && longestCount > 0 && countedLength > longestCount)
        countTooLong = true;
    else if (! stopped && stopRequest && stopRequest())
        stopped = true;
    // The count ends where the audio stops: whatever comes after damage, it cannot be read.
    return stopped || countTooLong || (pass == Pass::searching ? searchBudget < 0 : countDamagedAt >= 0);
}

juce::int64 FlacFileReader::streamEnd() const
{
    if (tagStart >= 0)
        return tagStart;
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
    // A tagger's ID3v1 tag after the stream (its last 128 bytes, "TAG" first) is no part of it: a count of
    // the frames of a stream of unknown length took it for damage after the last frame. Those three bytes
    // may as well be a frame's, so they begin a tag only where the frames end before them. A stream of known
    // length needs no such cut: the library stops at its length by itself.
    juce::int64 possibleTag = -1;
    const auto total = input->getTotalLength();
    if (total >= 128 + 4)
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

    const auto announced = lengthInSamples;
    if (! takeFirstPosition())
        return false;

    // A length left open, or more than the bytes could hold, is no measure of the audio: the frames are.
    if (announced == 0 || (double) announced > (double) streamEnd() * maxFramesPerByte)
    {
        auto found = Found::unknown;
        if (FLAC__uint64 firstFrame = 0; total >= 0 && FLAC__stream_decoder_get_decode_position (d, &firstFrame))
            found = findLastFrame ((juce::int64) firstFrame, total);
        if (found == Found::stopped)
            return false;
        if (found == Found::unknown)
            return countFrames (longestSeconds, announced, possibleTag);

        // The last frame ends the stream's bytes, or a tag after them; anything else after it is damage.
        const auto length = std::max<juce::int64> (0, lastFollowing.end() - firstPosition);
        const bool endsTheBytes = lastFollowing.bytesEnd == total;
        if (! endsTheBytes && possibleTag >= 0 && lastFollowing.bytesEnd == possibleTag)
            tagStart = possibleTag;
        if (! rewind())
            return false;
        lengthInSamples = announced == 0 ? length : announced - firstPosition;
        // Said when the file is checked, before a sample is read: reads up to that length would never meet
        // what comes after it (a frame cut short).
        if ((! endsTheBytes && tagStart < 0) || length < lengthInSamples)
            failAt (length);
    }
    else
    {
        // The library stops at the length announced, counted in positions; a first frame past it holds nothing
        // that was announced.
        lengthInSamples = announced - firstPosition;
        if (lengthInSamples <= 0)
        {
            lengthInSamples = announced;
            failAt (0);
        }
    }

    buffered.assign (numChannels, {});
    return true;
}

bool FlacFileReader::takeFirstPosition()
{
    // The first frame tells where the stream's positions begin: where it comes right after the stream
    // information, whole. Else the audio stops at once, wherever the frames after it begin.
    decoderError = false;
    pass = Pass::probing;
    FLAC__stream_decoder_process_single (decoder->handle);
    pass = Pass::reading;
    if (stopped)
        return false;
    if (! firstProbed || decoderError)
        firstPosition = 0;
    return rewind();
}

FlacFileReader::Found FlacFileReader::findLastFrame (juce::int64 firstFrame, juce::int64 bytes)
{
    // A frame's header tells its position, so the last frame's tells the stream's length. Only a frame whose
    // checksum holds and that follows the one before it counts, so that neither bytes that look like a frame
    // nor one frame claiming hours make a length.
    auto* const d = decoder->handle;
    searchBudget = searchBudgetUnits;
    for (juce::int64 stretch = firstSearchBytes;; stretch *= 4)
    {
        searchFrom = std::max (firstFrame, bytes - stretch);
        searchFromStart = searchFrom == firstFrame;
        seen = beforePrevious = {};
        gapSince = false;
        if (! input->setPosition (searchFrom) || ! FLAC__stream_decoder_flush (d))
            return Found::unknown;
        pass = Pass::searching;
        FLAC__stream_decoder_process_until_end_of_stream (d);
        pass = Pass::reading;
        if (stopped)
            return Found::stopped;
        if (searchBudget < 0)
            return Found::unknown;
        if (seen.haveLast)
        {
            lastFollowing = seen.last;
            // A stream's bytes hold at most so many frames: a position past that ends no stream.
            return (double) (lastFollowing.end() - firstPosition) > (double) (bytes - firstFrame) * maxFramesPerByte ? Found::unknown : Found::end;
        }
        if (searchFromStart)
        {
            lastFollowing = { firstPosition, 0, firstFrame }; // not one frame follows from the start
            return Found::end;
        }
    }
}

bool FlacFileReader::countFrames (double longestSeconds, juce::int64 announced, juce::int64 possibleTag)
{
    if (! rewind())
        return false;
    longestCount = longestSeconds > 0.0 ? (juce::int64) std::ceil (longestSeconds * sampleRate) : 0;
    pass = Pass::counting;
    FLAC__stream_decoder_process_until_end_of_stream (decoder->handle);
    pass = Pass::reading;
    if (stopped)
        return false;
    // Damage met right after a last frame that ends where those bytes begin is the tag.
    if (possibleTag >= 0 && ! countTooLong && countedBytesEnd == possibleTag)
    {
        tagStart = possibleTag;
        countDamagedAt = -1;
    }
    if (! rewind())
        return false;
    if (countTooLong)
    {
        lengthInSamples = std::max (announced, countedLength);
    }
    else
    {
        lengthInSamples = announced == 0 ? countedLength : announced;
        // Said when the file is checked, before a sample is read: reads up to a counted length would
        // never meet damage after the last whole frame (a frame cut short).
        if (countDamagedAt >= 0 || countedLength < lengthInSamples)
            failAt (countedLength);
    }
    buffered.assign (numChannels, {});
    return true;
}

bool FlacFileReader::takeFrame (int channels, unsigned int bits, int blockSize, juce::int64 firstFrame, const int* const* samples)
{
    // A frame laid out unlike the stream information is damage the checksum did not catch.
    const bool laidOut = channels == (int) numChannels && bits == bitsPerSample && blockSize > 0;
    if (pass == Pass::probing)
    {
        firstProbed = laidOut && firstFrame >= 0;
        firstPosition = firstFrame;
        return true;
    }
    if (pass == Pass::searching)
    {
        seeFrame (laidOut, firstFrame, blockSize);
        return ! passShouldEnd();
    }
    if (! laidOut)
    {
        noteDamage();
        return false;
    }
    if (pass == Pass::counting)
    {
        if (countDamagedAt >= 0)
            return false;
        // Where the frame ends: the library has read it whole, up to its checksum. Silence it made up for a
        // gap in the frames' positions is no frame of the stream (see seeFrame).
        if (FLAC__uint64 end = 0; FLAC__stream_decoder_get_decode_position (decoder->handle, &end))
        {
            if ((juce::int64) end == countedBytesEnd)
                countedLength -= countedBlock;
            countedBytesEnd = (juce::int64) end;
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

void FlacFileReader::seeFrame (bool sound, juce::int64 first, int blockSize)
{
    searchBudget -= (juce::int64) blockSize * numChannels;
    Frame frame { first, blockSize, -1 };
    // Where the frame ends: the library has read it whole, up to its checksum.
    if (FLAC__uint64 end = 0; FLAC__stream_decoder_get_decode_position (decoder->handle, &end))
        frame.bytesEnd = (juce::int64) end;
    // Where a frame's position jumps past the end of the one before, the library delivers silence for the gap
    // (up to 5 s) once it has read that frame, and then the frame: what ended where the next one ends was
    // that silence, no frame of the stream.
    if (seen.havePrevious && frame.bytesEnd >= 0 && frame.bytesEnd == seen.previous.bytesEnd)
        seen = beforePrevious;
    beforePrevious = seen;
    // It follows the frame before it when that one was sound, nothing came between them and it begins where
    // that one ends; or when it is the stream's first frame, right after the stream information.
    const bool follows = sound && first >= 0 && ! gapSince && frame.bytesEnd >= 0
                         && (seen.havePrevious ? seen.previousSound && seen.previous.end() == first : searchFromStart && first == firstPosition);
    if (follows)
    {
        seen.last = frame;
        seen.haveLast = true;
    }
    seen.previous = frame;
    seen.havePrevious = true;
    seen.previousSound = sound;
    gapSince = false;
}

void FlacFileReader::noteDamage() noexcept
{
    decoderError = true;
    if (pass == Pass::counting && countDamagedAt < 0)
        countDamagedAt = countedLength;
    if (pass == Pass::searching)
    {
        // Nothing follows across damage. The library may have decoded a frame, as large as any, to find it.
        gapSince = true;
        searchBudget -= (juce::int64) FLAC__MAX_BLOCK_SIZE * numChannels;
    }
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

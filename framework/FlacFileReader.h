#pragma once

#include "framework/CheckedAudioReader.h"

#include <functional>
#include <memory>
#include <vector>

/** A FLAC file read through libFLAC itself. JUCE's FLAC reader ignores the decoder's errors and a stream
    that ends early, and hands over silence for whatever it could not decode; this one delivers the frames
    exactly as the stream holds them (the library checks every frame's checksum), in order from the stream's
    first frame, and fails the read at the first frame it cannot deliver so (a damaged frame, a gap, a frame
    that does not begin where the one before ends, the end of a file cut short). Its frame 0 is the stream's
    first, whatever position that frame's header tells: a stream cut at its start without decoding
    (`ffmpeg -ss 0.5 -i a.flac -c copy b.flac`) begins at a later one, and its length is the rest of what its
    header announces.

    Reads that go on from the last one decode onwards; others seek. Any one thread at a time. */
class FlacFileReader final : public CheckedAudioReader
{
public:
    /** The most frames one byte of a FLAC stream can hold: a frame holds at most 65536 samples and takes at
        least 8 bytes (header, one constant subframe, checksum). */
    static constexpr double maxFramesPerByte = 65536.0 / 8.0;

    /** Reads the stream's header and its first frame from in; null when libFLAC finds no stream information
        of a layout it decodes (the stream is then deleted). A stream whose header leaves the length open
        (written without seeking back, as to a pipe), or announces more than its bytes could hold, takes its
        length from its frames, as libFLAC reads them to the end: they are walked without their samples being
        decoded (a frame of a few bytes can hold 65536 samples), and where the position the last one's header
        tells is not where the frames before it add up to (two streams one after the other, `cat a.flac
        b.flac`; frames numbered back or on), they are decoded from the start up to the first that does not
        begin where the one before ends. Where that order breaks, or at damage (a frame that fails its
        checksum, bytes that are no frame between two frames, a last frame cut short), its audio stops
        (getFailedFrame), as it does where its frames end short of a length announced. Bytes after the last
        whole frame that begin no frame (an ID3v1 tag, zeros a writer left) are no part of the stream.

        The walk reads all of the stream: shouldStop, when given, is asked between frames, and once it says
        true the open ends and gives null. A walk that passes longestSeconds (when above 0) ends there: the
        length is then what was walked, more than that. */
    static std::unique_ptr<FlacFileReader> open (std::unique_ptr<juce::InputStream> in, std::function<bool()> shouldStop = {},
                                                 double longestSeconds = 0.0);

    ~FlacFileReader() override;

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    struct Callbacks;
    struct Decoder; // libFLAC's decoder, deleted with it

    /** What the decoder's frames are for: read; walked over (not decoded) to measure the stream; decoded for
        the position one tells; or counted up to where their order breaks. */
    enum class Pass
    {
        reading,
        walking,
        probing,
        counting
    };

    /** Frames laid out as the stream information says, up to the first damage or the last whole frame: their
        length in samples, where the last of them lies in the stream's bytes, and where the audio stops (-1:
        it does not). */
    struct Walk
    {
        juce::int64 length = 0, lastStart = -1, lastEnd = -1, stopsAt = -1;
    };

    /** A frame the decoder delivered: the position its header tells, its length, where its bytes end, and
        whether it is laid out as the stream information says. */
    struct Frame
    {
        juce::int64 start = 0, length = 0, bytesEnd = -1;
        bool laidOut = false;
        juce::int64 end() const noexcept { return start + length; }
    };

    explicit FlacFileReader (juce::InputStream* in);

    bool start (double longestSeconds);
    /** Puts the decoder back where it was after the stream information. */
    bool rewind();
    /** Decodes the one frame that lies from byte `at` on (the decoder's position where at is -1) and notes it
        in probed; false when stopped. */
    bool probeFrameAt (juce::int64 at);
    /** Takes the length from the frames (see open); false when stopped. */
    bool measure (double longestSeconds, juce::int64 announced);
    /** Walks over the frames from the first (see open); false when stopped. */
    bool walkFrames (Walk& walk);
    /** Decodes the frames from the first up to where their order breaks or damage comes, which it returns
        (the count's length); -1 when stopped. */
    juce::int64 countInOrder();
    /** True once a pass over the frames should end (stopped, past the longest length, the order broken). */
    bool passShouldEnd();
    /** Decodes so that frame `position` is buffered; false (and the failure noted) when it cannot be. */
    bool decodeFrameAt (juce::int64 position);
    bool takeFrame (int channels, unsigned int bits, int blockSize, juce::int64 firstFrame, const int* const* samples);
    void noteDamage() noexcept;
    juce::int64 bufferedEnd() const noexcept { return bufferedStart + bufferedLength; }
    /** Where the stream's bytes end: before bytes after its last frame that begin no frame, else at the end of
        the input. */
    juce::int64 streamEnd() const;

    std::unique_ptr<Decoder> decoder;
    std::vector<std::vector<int>> buffered; // one frame of the stream, left-justified 32-bit samples
    juce::int64 bufferedStart = 0;
    int bufferedLength = 0;
    juce::int64 framesTaken = 0;  // FLAC frames the decoder has delivered
    juce::int64 firstPosition = 0; // the position the stream's first frame tells: the reader's frame 0
    juce::int64 firstFrameAt = 0;  // where that frame begins in the stream's bytes
    juce::int64 bytesEnd = -1;     // where bytes that begin no frame follow the last frame, -1: none
    bool hasStreamInfo = false;
    bool decoderError = false;
    Pass pass = Pass::reading;
    std::function<bool()> stopRequest;
    bool stopped = false;

    int damageMet = 0; // errors the library has reported
    Frame probed;                     // the last frame a probe delivered
    juce::int64 longestCount = 0;     // frames past which a walk ends, 0: none
    bool countTooLong = false;
    juce::int64 countedLength = 0;    // frames a count took in order
    int countedBlock = 0;             // the last frame it took
    juce::int64 countedBytesEnd = -1; // where that frame ends in the stream's bytes
    bool countEnded = false;          // the order broke, or damage came

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlacFileReader)
};

#pragma once

#include "framework/CheckedAudioReader.h"

#include <functional>
#include <memory>
#include <vector>

/** A FLAC file read through libFLAC itself. JUCE's FLAC reader ignores the decoder's errors and a stream
    that ends early, and hands over silence for whatever it could not decode; this one delivers the frames
    exactly as the stream holds them (the library checks every frame's checksum), in order from the stream's
    first frame, and fails the read at the first frame it cannot deliver so (a damaged frame, a gap, the end
    of a file cut short). Its frame 0 is the stream's first, whatever position that frame's header tells: a
    stream cut at its start without decoding (`ffmpeg -ss 0.5 -i a.flac -c copy b.flac`) begins at a later
    one, and its length is the rest of what its header announces.

    An ID3v1 tag after the stream, as taggers append one, is left out of it (bytes that begin with "TAG" are
    taken as one only where the frames end before them). Reads that go on from the last one
    decode onwards; others seek. Any one thread at a time. */
class FlacFileReader final : public CheckedAudioReader
{
public:
    /** The most frames one byte of a FLAC stream can hold: a frame holds at most 65536 samples and takes at
        least 8 bytes (header, one constant subframe, checksum). */
    static constexpr double maxFramesPerByte = 65536.0 / 8.0;

    /** Reads the stream's header and its first frame from in; null when libFLAC finds no stream information of a layout it
        decodes (the stream is then deleted). A stream whose header leaves the length open (written
        without seeking back, as to a pipe), or announces more than its bytes could hold, takes its length
        from its last frame, whose header tells its position: the frames near the end are decoded, and the
        last one that follows the frame before it (its position where that one ends, its checksum whole) ends
        the audio. Where bytes that hold no such frame come after it, other than an ID3v1 tag, the stream was
        cut short or damaged there: that is where its audio stops (getFailedFrame), as it is where it stops
        short of a length announced. Damage before the last frames is found when they are read.

        Where no such frame turns up near the end within a few tenths of a second of decoding (only bytes
        made to look like frames cost that much), the frames are counted from the start instead, as JUCE's
        reader does, up to the first damage: the count is the length, and where it meets damage or ends
        before the length announced, its audio stops there. That count may take minutes (a frame of a few
        bytes can hold 65536 samples).

        shouldStop, when given, is asked between frames: once it says true the open ends and gives null. A
        count that passes longestSeconds (when above 0) ends there: the length is then what was counted,
        more than that. */
    static std::unique_ptr<FlacFileReader> open (std::unique_ptr<juce::InputStream> in, std::function<bool()> shouldStop = {},
                                                 double longestSeconds = 0.0);

    ~FlacFileReader() override;

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    struct Callbacks;
    struct Decoder; // libFLAC's decoder, deleted with it

    /** What the decoder's frames are for: read, looked at for the first position or the end of the stream, or
        counted. */
    enum class Pass
    {
        reading,
        probing,
        searching,
        counting
    };

    /** A frame the search saw: its position, its length in samples and where its bytes end. */
    struct Frame
    {
        juce::int64 start = 0, length = 0, bytesEnd = 0;
        juce::int64 end() const noexcept { return start + length; }
    };

    explicit FlacFileReader (juce::InputStream* in);

    bool start (double longestSeconds);
    /** Puts the decoder back where it was after the stream information. */
    bool rewind();
    /** Decodes the stream's first frame for the position it tells; false when stopped. */
    bool takeFirstPosition();
    enum class Found
    {
        end,     ///< lastFollowing is the last frame (of length 0 where none follows from the start)
        unknown, ///< too costly to find, or past what the bytes could hold: the frames are counted instead
        stopped
    };
    /** Looks for the last frame in ever longer stretches before the end of the bytes (see open). */
    Found findLastFrame (juce::int64 firstFrame, juce::int64 bytes);
    /** Counts the frames from the start (see open); false when stopped. */
    bool countFrames (double longestSeconds, juce::int64 announced, juce::int64 possibleTag);
    /** True once a pass over the frames should end (stopped, past the longest length, over the budget). */
    bool passShouldEnd();
    /** Decodes so that frame `position` is buffered; false (and the failure noted) when it cannot be. */
    bool decodeFrameAt (juce::int64 position);
    bool takeFrame (int channels, unsigned int bits, int blockSize, juce::int64 firstFrame, const int* const* samples);
    void seeFrame (bool sound, juce::int64 first, int blockSize);
    void noteDamage() noexcept;
    juce::int64 bufferedEnd() const noexcept { return bufferedStart + bufferedLength; }
    /** Where the stream's bytes end: before an ID3v1 tag found after it, else at the end of the input. */
    juce::int64 streamEnd() const;

    std::unique_ptr<Decoder> decoder;
    std::vector<std::vector<int>> buffered; // one frame of the stream, left-justified 32-bit samples
    juce::int64 bufferedStart = 0;
    int bufferedLength = 0;
    juce::int64 framesTaken = 0;   // FLAC frames the decoder has delivered
    juce::int64 firstPosition = 0; // the position the stream's first frame tells: the reader's frame 0
    bool hasStreamInfo = false;
    bool decoderError = false;
    Pass pass = Pass::reading;
    std::function<bool()> stopRequest;
    bool stopped = false;

    // The search: from where it decodes (the first frame, or not), what it may still cost, whether damage came
    // since the frame before, and what it saw up to that frame and up to the one before.
    juce::int64 searchFrom = 0, searchBudget = 0;
    bool searchFromStart = false, gapSince = false;
    struct Seen
    {
        Frame previous;
        bool havePrevious = false, previousSound = false;
        Frame last; // the last frame that followed the one before it
        bool haveLast = false;
    };
    bool firstProbed = false; // a probe found the first frame whole
    Seen seen, beforePrevious;
    Frame lastFollowing; // what the search found

    juce::int64 countedLength = 0;
    int countedBlock = 0;             // the last frame the count took
    juce::int64 countDamagedAt = -1;  // the count's length when it met damage
    juce::int64 longestCount = 0;     // frames past which the count ends, 0: none
    juce::int64 countedBytesEnd = -1; // where the last frame the count took ends in the stream's bytes
    juce::int64 tagStart = -1;        // where an ID3v1 tag after the stream begins
    bool countTooLong = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlacFileReader)
};

#pragma once

#include "framework/CheckedAudioReader.h"

#include <functional>
#include <memory>
#include <vector>

/** A FLAC file read through libFLAC itself. JUCE's FLAC reader ignores the decoder's errors and a stream
    that ends early, and hands over silence for whatever it could not decode; this one delivers the frames
    exactly as the stream holds them (the library checks every frame's checksum), in order, and fails the
    read at the first frame it cannot deliver so (a damaged frame, a gap, the end of a file cut short).

    An ID3v1 tag after the stream, as taggers append one, is left out of it (bytes that begin with "TAG" are
    taken as one only where the frames end before them). Reads that go on from the last one
    decode onwards; others seek. Any one thread at a time. */
class FlacFileReader final : public CheckedAudioReader
{
public:
    /** The most frames one byte of a FLAC stream can hold: a frame holds at most 65536 samples and takes at
        least 8 bytes (header, one constant subframe, checksum). */
    static constexpr double maxFramesPerByte = 65536.0 / 8.0;

    /** Reads the stream's header from in; null when libFLAC finds no stream information of a layout it
        decodes (the stream is then deleted). A stream whose header leaves the length open (written
        without seeking back, as to a pipe), or announces more than its bytes could hold, is decoded once to
        count its frames, as JUCE's reader does: the count is then its length, or where its audio stops
        (getFailedFrame) when the count meets damage or ends before the length announced.

        That count may take minutes (a frame of a few bytes can hold 65536 samples). shouldStop, when given,
        is asked between frames: once it says true the count ends and open gives null. A count that passes
        longestSeconds (when above 0) ends there: the length is then what was counted, more than that. */
    static std::unique_ptr<FlacFileReader> open (std::unique_ptr<juce::InputStream> in, std::function<bool()> shouldStop = {},
                                                 double longestSeconds = 0.0);

    ~FlacFileReader() override;

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    struct Callbacks;
    struct Decoder; // libFLAC's decoder, deleted with it

    explicit FlacFileReader (juce::InputStream* in);

    bool start (double longestSeconds);
    /** True once the count of the frames should end (stopped, or past the longest length). */
    bool countShouldEnd();
    /** Decodes so that frame `position` is buffered; false (and the failure noted) when it cannot be. */
    bool decodeFrameAt (juce::int64 position);
    bool takeFrame (int channels, unsigned int bits, int blockSize, juce::int64 firstFrame, const int* const* samples);
    void noteDamage() noexcept;
    juce::int64 bufferedEnd() const noexcept { return bufferedStart + bufferedLength; }
    /** Where the stream's bytes end: before an ID3v1 tag the count found after it, else at the end of the
        input. */
    juce::int64 streamEnd() const;

    std::unique_ptr<Decoder> decoder;
    std::vector<std::vector<int>> buffered; // one frame of the stream, left-justified 32-bit samples
    juce::int64 bufferedStart = 0;
    int bufferedLength = 0;
    juce::int64 framesTaken = 0; // FLAC frames the decoder has delivered
    bool hasStreamInfo = false;
    bool decoderError = false;
    bool countingOnly = false;
    juce::int64 countedLength = 0;
    juce::int64 countDamagedAt = -1; // the count's length when it first met damage
    std::function<bool()> stopCount;
    juce::int64 longestCount = 0; // frames past which the count ends, 0: none
    juce::int64 countedBytesEnd = -1; // where the last frame the count took ends in the stream's bytes
    juce::int64 tagStart = -1;        // where an ID3v1 tag after the stream begins
    bool countStopped = false, countTooLong = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlacFileReader)
};

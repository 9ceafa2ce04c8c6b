#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** A reader of a user's audio file that never passes damage off as silence: where the file does not hold
    what its header announced (a decoder error, a file cut short before or while it is read), read() returns
    false instead of filling in zeros, and getFailedFrame tells where the audio stopped. JUCE's own readers
    answer such a file with silence and success. AudioFileCheck::openReader makes these. Any one thread at
    a time, as every AudioFormatReader. */
class CheckedAudioReader : public juce::AudioFormatReader
{
public:
    using juce::AudioFormatReader::AudioFormatReader;

    /** The first frame that could not be read as the file announced it, found by a read or already as the
        file was opened (its bytes end, or a count of its frames stopped, short of the length announced;
        AudioFileCheck::check refuses such a file); -1 while none was found. */
    juce::int64 getFailedFrame() const noexcept { return failedFrame; }

    /** Why a read of reader failed, in words that follow "its" or "the file's": "audio stops at 5.61 s
        (the file is damaged or was cut short)". Where reader is no CheckedAudioReader (or cannot
        tell), the time is that of readStart, the first frame of the read that failed. */
    static juce::String describeReadFailure (const juce::AudioFormatReader& reader, juce::int64 readStart);

protected:
    /** Notes that the audio stops at frame (the earliest such frame is kept). */
    void failAt (juce::int64 frame) noexcept;

private:
    juce::int64 failedFrame = -1;
};

/*
 * Keeps the earliest frame where reading failed and words it as a time in seconds.
 */
#include "framework/CheckedAudioReader.h"

void CheckedAudioReader::failAt (juce::int64 frame) noexcept
{
    // A negative frame would read as no failure found.
    frame = std::max<juce::int64> (0, frame);
    if (failedFrame < 0 || frame < failedFrame)
        failedFrame = frame;
}

juce::String CheckedAudioReader::describeReadFailure (const juce::AudioFormatReader& reader, juce::int64 readStart)
{
    auto frame = readStart;
    if (const auto* checked = dynamic_cast<const CheckedAudioReader*> (&reader); checked != nullptr && checked->failedFrame >= 0)
        frame = checked->failedFrame;
    // Without a sample rate the time is 0; 247401 frames at 44100 Hz give 5.61.
    const auto seconds = reader.sampleRate > 0.0 ? (double) frame / reader.sampleRate : 0.0;
    return "audio stops at " + juce::String (seconds, 2) + " s (the file is damaged or was cut short)";
}

#pragma once

#include "framework/QuorvaneLabsAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

/** Renders an audio file through a processor the way a host renders a project offline: the transport
    plays from sample 0, the processor is told it runs offline, block sizes vary between 32 and 4096
    frames (a fixed pseudo-random sequence, so renders are repeatable), and the processor's latency is
    removed as a host's delay compensation would, together with any further output delay the processor
    names (setExtraOutputDelay); silence is fed after the input so the end is not lost. The result is a WAV file at the input's rate, length
    and channel count.

    Nothing is left behind on failure: the output is written to a hidden temporary file next to it and
    renamed over the target only when everything was written. Message thread (or a tool's main thread). */
class RenderJob
{
public:
    static constexpr int minBlockSize = 32;
    static constexpr int maxBlockSize = 4096;

    explicit RenderJob (QuorvaneLabsAudioProcessor& processor);
    ~RenderJob();

    /** Opens the input (WAV, AIFF, FLAC, Ogg Vorbis; mono or stereo). Fails with a message naming it. */
    juce::Result openInput (const juce::File& input);

    double getInputSampleRate() const noexcept;
    juce::int64 getInputLength() const noexcept;
    int getInputChannels() const noexcept;
    double getInputSeconds() const noexcept;

    /** Selects a factory or user preset by its name (case ignored) or its number (factory presets
        from 1, user presets from 1000). */
    juce::Result selectPreset (const juce::String& nameOrNumber);

    /** Sets the parameter with this ID from a value text, through the parameter's own text parsing. */
    juce::Result setParameter (const juce::String& id, const juce::String& text);

    /** Renders the opened input into output (16 or 24 bit integer, or 32 bit float). progress gets
        the fraction done after every block. */
    juce::Result render (const juce::File& output, int bitsPerSample, const std::function<void (double)>& progress = {});

    /** Frames by which the processor's output lags behind its reported latency, asked once the processor
        is prepared for the render (a delay a host does not compensate, but a whole-file render must). */
    void setExtraOutputDelay (std::function<int()> framesAfterPrepare) { extraDelay = std::move (framesAfterPrepare); }

    /** The latency the processor reported for the last render, in samples. */
    int getRenderedLatency() const noexcept { return renderedLatency; }
    /** The extra output delay removed in the last render, in samples. */
    int getRenderedExtraDelay() const noexcept { return renderedExtraDelay; }

private:
    class PlayHead;

    QuorvaneLabsAudioProcessor& processor;
    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::File inputFile;
    std::function<int()> extraDelay;
    int renderedLatency = 0;
    int renderedExtraDelay = 0;
};

#pragma once

#include "framework/AtomicFileWriter.h"
#include "framework/QuorvaneLabsAudioProcessor.h"
#include "tools/render/OutputFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

/** Renders an audio file through a processor the way a host renders a project offline: the transport
    plays from sample 0, the processor is told it runs offline, block sizes vary between 32 and 4096
    frames (a fixed pseudo-random sequence, so renders are repeatable), and the processor's latency is
    removed as a host's delay compensation would, together with any further output delay the processor
    names (setExtraOutputDelay); silence is fed after the input so the end is not lost. The result is a file at the input's rate, length
    and channel count, in the format its name asks for (OutputFormat).

    The output is written in full or not at all, through the AtomicFileWriter: nothing is left behind on
    failure, an existing output stays as it was, a link is written through, and an output that is not a
    regular file is refused. Message thread (or a tool's main thread). */
class RenderJob
{
public:
    static constexpr int minBlockSize = 32;
    static constexpr int maxBlockSize = 4096;

    explicit RenderJob (QuorvaneLabsAudioProcessor& processor);
    ~RenderJob();

    /** Opens the input (WAV, AIFF, FLAC, Ogg Vorbis; mono or stereo). Fails with a message naming it, or
        with "interrupted" (wasInterrupted) when a stop request ends the count of a FLAC stream's frames that
        opening one of unknown length takes. */
    juce::Result openInput (const juce::File& input);

    double getInputSampleRate() const noexcept;
    juce::int64 getInputLength() const noexcept;
    int getInputChannels() const noexcept;
    double getInputSeconds() const noexcept;

    /** Selects a factory or user preset by its name (case ignored) or its number (factory presets
        from 1, user presets from 1000). */
    juce::Result selectPreset (const juce::String& nameOrNumber);

    /** Every preset that selectPreset takes, as (number, name), factory presets first. */
    std::vector<std::pair<int, juce::String>> listPresets() const;

    /** Sets the parameter with this ID from a value text, through the parameter's own text parsing. A
        number outside the parameter's range is clamped into it; then, when clampWarning is given, it
        names the parameter, the value given and the value used (otherwise it is left empty). */
    juce::Result setParameter (const juce::String& id, const juce::String& text, juce::String* clampWarning = nullptr);

    /** Why a render of the opened input cannot be written to output at bitsPerSample (16, 24 or 32; 0 for the
        deepest its format holds): a name or depth OutputFormat does not write, or audio its format cannot hold.
        Asked by every render before the processor is touched; the format is put in chosen when it can. */
    juce::Result checkOutput (const juce::File& output, int bitsPerSample, OutputFormat* chosen = nullptr) const;

    /** Bytes of the file a render of the opened input writes to output at bitsPerSample, its header included:
        at most (OutputFormat::getMaximumBytes); 0 with no input open, or when checkOutput fails. */
    juce::int64 getOutputBytes (const juce::File& output, int bitsPerSample) const;

    /** A file a run writes and the bytes it takes. */
    struct FileToWrite
    {
        juce::File file;
        juce::int64 bytes = 0;
    };

    /** Why the files cannot all be written for want of room, asked before a render (which would otherwise
        write until the disk is full, failing every other program writing there meanwhile): the bytes the
        files on one disk take together (each is written in its folder, through any link) against the bytes
        free on that disk, both named. Empty when they fit, or when the disk tells no sizes. bytesFree gives
        the bytes this user may still write on a folder's disk, -1 when it is not known (statvfs unless given). */
    static juce::String checkRoom (const std::vector<FileToWrite>& files,
                                   const std::function<juce::int64 (const juce::File& folder)>& bytesFree = {});

    /** Renders the opened input into output, in the format its name asks for at bitsPerSample (see
        checkOutput, which refuses before anything is rendered or written). progress gets the fraction done
        after every block. Integer output is rounded to the nearest code; 16 bit output gets TPDF dither first
        unless setDither (false) (see OutputQuantiser). A stop request ends the render within a block: nothing
        reaches the target and the result fails with "interrupted". */
    juce::Result render (const juce::File& output, int bitsPerSample, const std::function<void (double)>& progress = {});

    /** As render, but the finished file (read back whole) is left uncommitted in `finished`, for the caller to
        commit alone or with the files that belong with it (AtomicFileWriter::commitTogether); the target
        stays as it was until then, and when `finished` goes uncommitted. */
    juce::Result renderUncommitted (const juce::File& output, int bitsPerSample, std::unique_ptr<AtomicFileWriter>& finished,
                                    const std::function<void (double)>& progress = {});

    /** 16 bit output is dithered (the default) or only rounded; seed chooses the dither sequence, and an Ogg
        Vorbis stream's serial number (its low 32 bits), so that one seed makes one file. */
    void setDither (bool shouldDither, std::uint64_t seed = 0) { dither = shouldDither; ditherSeed = seed; }

    /** Asked after every block, and between the frames of a count as the input is opened; true stops the
        render or the opening. */
    void setStopRequest (std::function<bool()> shouldStop) { stopRequest = std::move (shouldStop); }
    /** True when the last render or opening ended at a stop request. */
    bool wasInterrupted() const noexcept { return interrupted; }

    /** Seconds of output written so far by the render that runs (or ran last). */
    double getOutputSeconds() const noexcept;
    /** Samples of the last integer or Ogg Vorbis render clipped at the format's range, and the largest
        magnitude the processor put out (1.0 = full scale). */
    juce::int64 getClippedSamples() const noexcept { return clippedSamples; }
    double getOutputPeak() const noexcept { return outputPeak; }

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
    std::function<bool()> stopRequest;
    bool dither = true;
    std::uint64_t ditherSeed = 0;
    int renderedLatency = 0;
    int renderedExtraDelay = 0;
    juce::int64 framesWritten = 0;
    juce::int64 clippedSamples = 0;
    double outputPeak = 0.0;
    bool interrupted = false;
};

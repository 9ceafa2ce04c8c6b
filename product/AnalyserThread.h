#pragma once

#include "disc/PlannerSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

/** Measures an audio file offline for the active disc side: the level slots the side's coarse model is
    computed from (1/195 s each) and the side's level history (3 s slots of peak and mean square), without
    playing the file through the engine.

    The thread "analyzer" opens the file (openFile: its checks read it, and a FLAC file of unknown length has
    its frames counted, which may take long), then reads it in blocks of 4096 frames into a private planner
    and level history and, when the whole file was read, gives the two blobs and the file's duration to the
    hand-over function, which the processor runs under its callback lock. A thread asked to exit (the
    processor is being destroyed) stops within a block, or between the frames it counts, and hands nothing
    over; a file refused as it is opened, a read error (a damaged file, or one cut short, also while it is
    read: see CheckedAudioReader) or memory that ran out hands nothing over either and says why (getFailure).
    In each case the side is left exactly as it was.

    Construct on the message thread (it takes the settings the planner needs there); the thread reads
    only its own objects, so nothing it does touches the live planners. */
class AnalyserThread : public juce::Thread
{
public:
    static constexpr int blockSize = 4096;

    enum class State : int
    {
        running,   ///< started, reading the file
        finished,  ///< the file was read and its levels handed over
        cancelled, ///< asked to exit before the end: nothing was handed over
        failed     ///< reading the file failed: nothing was handed over
    };

    /** What the analyser hands over: the level-slot blob (LevelSlotStore::saveFloats), the level-history
        blob (SideLevelHistory::saveFloats) and the file's duration in seconds. Runs on the analyser thread. */
    using HandOver = std::function<void (const juce::MemoryBlock& levelSlots, const juce::MemoryBlock& levelHistory, double seconds)>;

    /** The side timeline's rpm and look-ahead revolutions, and the planner settings of the active side. */
    struct Setup
    {
        PlannerSettings settings;
        double rpm = 33.333333333333336;
        double lookaheadRevolutions = 0.5;
    };

    /** reader: the file to read (owned from here on; must not be null). */
    AnalyserThread (std::unique_ptr<juce::AudioFormatReader> reader, const Setup& setup, HandOver handOver);

    /** Opens file on the thread, through openFile with formats (which must outlive the thread and stay as
        they are while it runs), before it reads it. */
    AnalyserThread (juce::AudioFormatManager& formats, const juce::File& file, const Setup& setup, HandOver handOver);

    /** Stops the thread (it ends within one block) before the reader goes. */
    ~AnalyserThread() override;

    void run() override;

    State getState() const noexcept { return state.load(); }

    /** Once the state is failed: why. A thread that opened the file says so in a message that names it
        (openFile's refusal, or "analysing /x/side.flac failed: its audio stops at 5.61 s (the file is damaged
        or was cut short)"); one given a reader in words that follow "the file's" ("audio stops at 5.61 s
        (...)"), or "the memory ran out". Empty otherwise. */
    juce::String getFailure() const;

    /** Frames read so far and the file's length in frames, 0 until it is open (any thread). */
    std::int64_t getFramesRead() const noexcept { return framesRead.load(); }
    std::int64_t getLengthInFrames() const noexcept { return length.load(); }

    /** The longest file the analyser takes, in seconds: the longest side a planner holds. */
    static double getMaximumSeconds() noexcept;

    /** Why a reader cannot be analysed (empty when it can): no usable sample rate, a negative length, or
        longer than getMaximumSeconds. */
    static juce::String checkReader (const juce::AudioFormatReader& reader);

    /** Opens a user's audio file for analysis: the decoder that formats (registerBasicFormats) picks by the
        file's extension (AudioFileCheck::openReader), then checkReader and AudioFileCheck::check. Returns null
        with a message naming the file in whyNot when the file is missing, no decoder reads it or it cannot be
        analysed. The count of a FLAC stream's frames ends as soon as it passes getMaximumSeconds; the open
        ends when shouldStop says true (asked between frames and between chunks; the result is then null
        too). Any thread that owns formats, never the message thread: the checks read the whole file. */
    static std::unique_ptr<juce::AudioFormatReader> openFile (juce::AudioFormatManager& formats, const juce::File& file,
                                                              juce::String& whyNot, const std::function<bool()>& shouldStop = {});

private:
    /** What run does; an allocation that fails in it ends the analysis failed, saying the memory ran out. */
    void analyse();
    /** Opens the file named at construction; false (with the state set) when it is not opened. */
    bool openTheFile();

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioFormatManager* const formats = nullptr; // with file: what opens it
    const juce::File file;
    const Setup setup;
    const HandOver handOver;
    std::atomic<std::int64_t> length { 0 };
    juce::String failure; // written before the state turns failed, read after
    std::atomic<State> state { State::running };
    std::atomic<std::int64_t> framesRead { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnalyserThread)
};

#pragma once

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

/** The sulcato-render binary run as a user runs it, and the input files its tests feed it. */
namespace rendertool
{
struct Run
{
    int exitCode = -1;
    juce::String output; ///< stdout and stderr
};

/** Runs a program with args and waits for it (two minutes at most). */
inline Run runProgram (const char* binary, const juce::StringArray& args)
{
    juce::StringArray command { binary };
    command.addArray (args);
    juce::ChildProcess process;
    Run run;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    run.exitCode = (int) process.getExitCode();
    return run;
}

/** Runs the sulcato-render binary with args and waits for it (two minutes at most). */
inline Run runTool (const juce::StringArray& args) { return runProgram (SULCATO_RENDER_BINARY, args); }

/** Runs the binary for a run that prints a few lines (within a pipe's buffer) and must end by itself: one
    still running after timeoutMs is killed and reported with exitCode -1 and finished false. */
inline Run runToolExpectingItToEnd (const juce::StringArray& args, bool& finished, int timeoutMs = 60000)
{
    juce::StringArray command { SULCATO_RENDER_BINARY };
    command.addArray (args);
    juce::ChildProcess process;
    Run run;
    finished = false;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    finished = process.waitForProcessToFinish (timeoutMs);
    if (! finished)
        process.kill();
    run.output = process.readAllProcessOutput();
    run.exitCode = finished ? (int) process.getExitCode() : -1;
    return run;
}

/** A sine of `hz` at `amplitude` in every channel, as a WAV file of `bits` (32 = float). */
inline void writeTone (const juce::File& file, double rate, int channels, double seconds, double amplitude = 0.25,
                       double hz = 1000.0, int bits = 24)
{
    juce::AudioBuffer<float> audio (channels, (int) (seconds * rate));
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (ch, i, (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate)));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned int) channels, bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}
}

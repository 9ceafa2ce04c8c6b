// sulcato-demo-programme OUTPUT.wav: writes a short test programme made here, so the demo render needs no
// third-party audio: a sweep, two tones, a beat of low thumps with noise hits, and noise with a slow fade.
// A stop signal ends it before its file is committed, with 128 + the signal.
#include "framework/AtomicFileWriter.h"
#include "framework/OutsideText.h"
#include "tools/StopSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <csignal>
#include <iostream>

int main (int argc, char* argv[])
{
    // Signals are taken from the start, as the other tools take them: a default action would kill the run
    // with its temporary file left behind. A file-size limit (ulimit -f) fails the write that reaches it, as a
    // full disk does, instead of killing the process.
    StopSignals::install();
    std::signal (SIGXFSZ, SIG_IGN);

    if (argc != 2)
    {
        std::cerr << "Usage: sulcato-demo-programme OUTPUT.wav" << std::endl;
        return 2;
    }

    constexpr double rate = 48000.0;
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    constexpr int sectionFrames = (int) (3 * rate);
    juce::AudioBuffer<float> audio (2, 4 * sectionFrames);
    juce::Random random (1);
    double phase = 0.0;

    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const int section = i / sectionFrames;
        const double t = (double) (i % sectionFrames) / rate;
        double left = 0.0, right = 0.0;

        if (section == 0) // exponential sweep 20 Hz to 20 kHz at -12 dBFS
        {
            phase += twoPi * 20.0 * std::pow (1000.0, t / 3.0) / rate;
            left = right = 0.25 * std::sin (phase);
        }
        else if (section == 1) // 1 kHz left, 440 Hz right at -6 dBFS
        {
            left = 0.5 * std::sin (twoPi * 1000.0 * t);
            right = 0.5 * std::sin (twoPi * 440.0 * t);
        }
        else if (section == 2) // 120 bpm: a 55 Hz thump on the beat, a noise hit off the beat
        {
            const double beat = std::fmod (t, 0.5);
            const double offBeat = std::fmod (t + 0.25, 0.5);
            const double thump = 0.6 * std::exp (-beat * 12.0) * std::sin (twoPi * 55.0 * beat);
            const double hit = 0.3 * std::exp (-offBeat * 40.0) * (random.nextDouble() * 2.0 - 1.0);
            left = thump + hit;
            right = thump + 0.7 * hit;
        }
        else // white noise at about -18 dBFS RMS, fading out
        {
            const double fade = 1.0 - t / 3.0;
            left = fade * 0.22 * (random.nextDouble() * 2.0 - 1.0);
            right = fade * 0.22 * (random.nextDouble() * 2.0 - 1.0);
        }

        audio.setSample (0, i, (float) left);
        audio.setSample (1, i, (float) right);
    }

    const auto interrupted = [] { return StopSignals::interrupted ("sulcato-demo-programme"); };
    if (StopSignals::requested())
        return interrupted();

    // Written in full or not at all: a nearly full disk or a stop leaves an earlier programme as it was, or no
    // file.
    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
    const auto failed = [&file] (const juce::String& reason)
    {
        std::cerr << "sulcato-demo-programme: " << OutsideText::escapeControls (reason + " (" + file.getFullPathName() + " is as it was)")
                  << std::endl;
        return 1;
    };
    AtomicFileWriter out (file);
    if (out.getStatus().failed())
        return failed (out.getStatus().getErrorMessage());
    {
        auto stream = out.createStream();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
        if (writer == nullptr)
            return failed ("cannot make a 24 bit WAV writer");
        stream.release(); // the writer owns it, and writes the header when it goes
        // In blocks of 0.1 s, so that a stop ends the write within one.
        constexpr int blockFrames = (int) (rate / 10);
        for (int start = 0; start < audio.getNumSamples(); start += blockFrames)
        {
            if (StopSignals::requested())
                return interrupted();
            if (! writer->writeFromAudioSampleBuffer (audio, start, juce::jmin (blockFrames, audio.getNumSamples() - start)))
            {
                if (out.getStatus().wasOk())
                    return failed ("cannot write " + file.getFullPathName());
                break; // the commit names what failed
            }
        }
    }
    if (StopSignals::requested())
        return interrupted();
    if (const auto written = out.commit(); written.failed())
        return failed (written.getErrorMessage());
    return 0;
}
